#pragma once
// The GUI toolkit's pointer, fed from the engine's input of the same frame,
// and the ruling on whether a click belongs to the GUI or to what lies
// behind it, made before the frame's systems run.
//
// The toolkit would otherwise read the platform's live pointer when its
// frame opens, late in the frame: on a slow frame that is not where the
// engine's systems saw the click. And the GUI's own "the pointer is mine"
// arrives only after its pass, one frame too late for a system of the
// update that acts on a click: a click on a button also aimed behind it.

#include <imgui.h>

#include <glm/glm.hpp>

#include <optional>
#include <vector>

#include "engine/gfx/gui.hpp"
#include "engine/input.hpp"

namespace engine {

class App;

// A rectangle of the window, in pixels.
struct GuiArea {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
};

// Resource: what the last GUI frame left on screen that takes the pointer.
struct GuiPointerAreas {
  std::vector<GuiArea> windows;  // windows that take mouse input
  bool popup_open = false;       // an open popup takes every click
  bool press_owned = false;      // the left button is held since a press on the GUI
};

// The toolkit's pointer and buttons for the frame about to open: the
// cursor of `window` (none: outside) and the buttons of `buttons`. A button
// pressed and released within the frame counts as down for this frame, so
// that the toolkit sees it go up on the next one and clicks once.
void feed_gui_pointer(ImGuiIO& io, const std::optional<glm::vec2>& cursor, const ButtonInput<MouseButton>* buttons);

// After the toolkit's Render: the windows of the frame just built, in
// window pixels (the zoom's area and factor undone).
GuiPointerAreas gui_pointer_areas(const GuiZoom& zoom);

// Whether the GUI takes a pointer at `cursor` now: over one of its
// windows, while a popup is open, or while a press that began on it is held.
bool gui_takes_pointer(const GuiPointerAreas& areas, const std::optional<glm::vec2>& cursor);

// Adds the ruling: before the frame's systems, `GuiState::wants_pointer`
// is decided from this frame's cursor and the last GUI frame's windows.
// Called by the render plugin and the headless GUI plugin.
void add_gui_pointer_ruling(App& app);

}  // namespace engine
