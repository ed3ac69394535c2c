#pragma once
// The immediate-mode GUI toolkit (Dear ImGui) run in the GuiPass schedule:
// systems there call ImGui directly. This layer adds what the game needs
// around it: whether the pointer or keyboard belong to the GUI, memory kept
// by id across frames, animated booleans, and shadowed rounded frames.

#include <imgui.h>

#include <glm/glm.hpp>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class App;

// Resource. `wants_pointer` is ruled before each frame's systems, from the
// frame's cursor and the windows the last GUI frame left on screen
// (gui_pointer.hpp); `wants_keyboard` is updated after each GUI pass.
struct GuiState {
  bool wants_pointer = false;   // the pointer is over a GUI window or dragging one
  bool wants_keyboard = false;  // a text field or widget takes the keys
};

// Resource: points per pixel of the GUI toolkit's frames. Above 1 every GUI
// shape and text is drawn larger (the toolkit lays out a smaller screen of
// points and the back end scales it up); the pointer is mapped back.
// `area`, when its size is above 0, is the rectangle of the window (pixels)
// that the GUI lays out and draws into, e.g. a square screen inside a wide
// window; the whole window otherwise.
struct GuiZoom {
  float factor = 1.0f;
  glm::vec2 area_origin{0.0f};
  glm::vec2 area_size{0.0f};
};

// Applies a zoom to the frame the platform just prepared (display size,
// framebuffer scale, pointer), before the toolkit's NewFrame.
void apply_gui_zoom(float factor);
// The same with the zoom's area: the display is the area's size and the
// pointer is taken relative to its corner.
void apply_gui_zoom(const GuiZoom& zoom);
// After the toolkit's Render: the frame's shapes are moved to the zoom's
// area, inside a display of the whole window (`window` in pixels).
void place_gui_draw_data(ImDrawData& data, const GuiZoom& zoom, glm::vec2 window);

// Resource: small values kept between frames under an id.
struct GuiMemory {
  std::unordered_map<std::string, float> floats;
  std::unordered_map<std::string, bool> flags;

  float& float_at(std::string_view id, float initial = 0.0f);
  bool& flag_at(std::string_view id, bool initial = false);
  // 0…1, moving linearly towards `value` over `duration` seconds (no
  // animation with a duration of 0 or less).
  float animate_bool(std::string_view id, bool value, float duration, float dt);
};

// The width of a combo box at least `at_least` wide whose frame shows the
// widest of `texts` whole (text, frame padding and arrow button), in the
// current font: a fixed width that a longer choice or a larger font would
// cut.
float gui_combo_width(float at_least, std::initializer_list<std::string_view> texts);
float gui_combo_width(float at_least, std::span<const std::string> texts);

// A filled rounded rectangle with a soft shadow of `shadow_size` pixels
// under it.
void gui_shadowed_frame(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, ImU32 fill, ImU32 shadow,
                        float shadow_size);

// Makes `context` the current GUI context (a canvas's, say) until the end
// of the scope, then restores the one before. When `context` was already
// current (the toolkit makes the first context it creates current), there
// is nothing to restore: the scope leaves the current context as it finds
// it, so that a context destroyed inside the scope does not come back as
// the current one.
class GuiContextScope {
 public:
  explicit GuiContextScope(ImGuiContext* context)
      : previous_(ImGui::GetCurrentContext()), restore_(previous_ != context) {
    ImGui::SetCurrentContext(context);
  }
  ~GuiContextScope() {
    if (restore_) ImGui::SetCurrentContext(previous_);
  }
  GuiContextScope(const GuiContextScope&) = delete;
  GuiContextScope& operator=(const GuiContextScope&) = delete;

 private:
  ImGuiContext* previous_;
  bool restore_;
};

// Starts a GUI frame of `size` pixels. Headless, the pointer comes from the
// given position (none: outside) and the left button state.
void gui_new_frame_headless(glm::vec2 size, float dt, const glm::vec2* pointer, bool left_down,
                            const GuiZoom& zoom = {});
inline void gui_new_frame_headless(glm::vec2 size, float dt, const glm::vec2* pointer, bool left_down, float zoom) {
  gui_new_frame_headless(size, dt, pointer, left_down, GuiZoom{.factor = zoom});
}

// Without a renderer: a GUI context of its own whose frames are built (from
// the window's size, the pointer and the left button of the input
// resources) and closed every frame but drawn nowhere, so that the GUI
// systems run in headless applications and tests. Also installs the fonts
// asked for through `GuiFonts`.
struct HeadlessGuiPlugin {
  void build(App& app) const;
};

}  // namespace engine
