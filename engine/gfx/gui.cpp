/*
 * Supports ImGui frames with values remembered by id, soft shadows, combo widths and a mapping
 * between window pixels and a zoomed area. The zoom works in two steps: apply_gui_zoom changes the
 * display size, scale and pointer before NewFrame, and place_gui_draw_data shifts the finished
 * shapes after Render. The frame and width helpers act on the current ImGui context, so one must
 * be set first.
 */
#include "engine/gfx/gui.hpp"

#include <algorithm>
#include <cfloat>

namespace engine {

float& GuiMemory::float_at(std::string_view id, float initial) {
  // `initial` counts only when the id is new. The reference stays valid when other ids are added,
  // since unordered_map does not move its elements.
  return floats.try_emplace(std::string(id), initial).first->second;
}

bool& GuiMemory::flag_at(std::string_view id, bool initial) {
  return flags.try_emplace(std::string(id), initial).first->second;
}

float GuiMemory::animate_bool(std::string_view id, bool value, float duration, float dt) {
  float target = value ? 1.0f : 0.0f;
  // A new id starts at its target, so nothing animates the first time it is seen.
  float& v = float_at(id, target);
  if (duration <= 0.0f) return v = target;
  // With a duration of 0.2 and dt of 0.05, each call moves v by 0.25; a negative dt moves nothing.
  float step = std::max(dt, 0.0f) / duration;
  v = v < target ? std::min(target, v + step) : std::max(target, v - step);
  return v;
}

void gui_shadowed_frame(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, ImU32 fill, ImU32 shadow,
                        float shadow_size) {
  // The shadow: layers growing outwards with falling opacity.
  const int layers = 6;
  ImVec4 sc = ImGui::ColorConvertU32ToFloat4(shadow);
  // Drawn from the widest layer in, so the overlaps add up towards the frame: the outermost layer
  // has 1/18 of the shadow's opacity, the innermost 1/3.
  for (int i = layers; i >= 1; --i) {
    float grow = shadow_size * float(i) / layers;
    ImVec4 c = sc;
    c.w *= (1.0f - float(i - 1) / layers) / layers * 2.0f;
    list->AddRectFilled(ImVec2(min.x - grow, min.y - grow + shadow_size * 0.5f),
                        ImVec2(max.x + grow, max.y + grow + shadow_size * 0.5f),
                        ImGui::ColorConvertFloat4ToU32(c), rounding + grow);
  }
  list->AddRectFilled(min, max, fill, rounding);
}

void apply_gui_zoom(float factor) {
  // Written as a negation so that NaN is refused too.
  if (!(factor > 0.0f) || factor == 1.0f) return;
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(io.DisplaySize.x / factor, io.DisplaySize.y / factor);
  io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * factor, io.DisplayFramebufferScale.y * factor);
  // -FLT_MAX means no pointer to ImGui; it is left alone, as dividing it by a factor below 1 would
  // overflow.
  if (io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2)
    io.MousePos = ImVec2(io.MousePos.x / factor, io.MousePos.y / factor);
}

namespace {
bool has_area(const GuiZoom& zoom) { return zoom.area_size.x >= 1.0f && zoom.area_size.y >= 1.0f; }
}  // namespace

void apply_gui_zoom(const GuiZoom& zoom) {
  if (has_area(zoom)) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 scale = io.DisplayFramebufferScale;
    // The area is in pixels, so it is divided by the scale before the factor changes that scale.
    // An area 1000 wide at scale 2 gives 500 points; a factor of 1.25 then makes that 400 points
    // at scale 2.5.
    io.DisplaySize = ImVec2(zoom.area_size.x / scale.x, zoom.area_size.y / scale.y);
    if (io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2)
      io.MousePos = ImVec2(io.MousePos.x - zoom.area_origin.x / scale.x, io.MousePos.y - zoom.area_origin.y / scale.y);
  }
  apply_gui_zoom(zoom.factor);
}

void place_gui_draw_data(ImDrawData& data, const GuiZoom& zoom, glm::vec2 window) {
  if (!has_area(zoom) || !data.Valid) return;
  const ImVec2 scale = data.FramebufferScale;
  if (!(scale.x > 0.0f) || !(scale.y > 0.0f)) return;
  // The scale here already includes the factor. With an origin of 300 and a scale of 2.5,
  // DisplayPos.x is -120, so a shape at point 0 lands on pixel 300.
  data.DisplayPos = ImVec2(-zoom.area_origin.x / scale.x, -zoom.area_origin.y / scale.y);
  data.DisplaySize = ImVec2(window.x / scale.x, window.y / scale.y);
}

void gui_new_frame_headless(glm::vec2 size, float dt, const glm::vec2* pointer, bool left_down, const GuiZoom& zoom) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui expects time to advance between frames, so a zero or negative dt becomes a sixtieth of a
  // second.
  io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  io.MousePos = pointer ? ImVec2(pointer->x, pointer->y) : ImVec2(-FLT_MAX, -FLT_MAX);
  io.MouseDown[0] = left_down;
  apply_gui_zoom(zoom);
  ImGui::NewFrame();
}

namespace {

float combo_width_for(float at_least, float text) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The preview is clipped a frame padding short of the arrow button,
  // which is a frame high and wide.
  return std::max(at_least, text + 2.0f * style.FramePadding.x + ImGui::GetFrameHeight() + 1.0f);
}

}  // namespace

float gui_combo_width(float at_least, std::initializer_list<std::string_view> texts) {
  float widest = 0.0f;
  // A string_view need not end in a zero, so its end is passed explicitly.
  for (std::string_view t : texts) widest = std::max(widest, ImGui::CalcTextSize(t.data(), t.data() + t.size()).x);
  return combo_width_for(at_least, widest);
}

float gui_combo_width(float at_least, std::span<const std::string> texts) {
  float widest = 0.0f;
  for (const std::string& t : texts) widest = std::max(widest, ImGui::CalcTextSize(t.c_str()).x);
  return combo_width_for(at_least, widest);
}

}  // namespace engine
