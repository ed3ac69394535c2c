#include "engine/gfx/gui_pointer.hpp"

#include <imgui_internal.h>

#include <cfloat>

#include "engine/app.hpp"
#include "engine/gfx/window.hpp"

namespace engine {

void feed_gui_pointer(ImGuiIO& io, const std::optional<glm::vec2>& cursor, const ButtonInput<MouseButton>* buttons) {
  // The toolkit counts in points: on a scaled desktop each is several of the
  // cursor's pixels.
  const ImVec2 scale = io.DisplayFramebufferScale;
  const float sx = scale.x > 0.0f ? scale.x : 1.0f, sy = scale.y > 0.0f ? scale.y : 1.0f;
  io.MousePos = cursor ? ImVec2(cursor->x / sx, cursor->y / sy) : ImVec2(-FLT_MAX, -FLT_MAX);
  const MouseButton order[3] = {MouseButton::Left, MouseButton::Right, MouseButton::Middle};
  for (int i = 0; i < 3; ++i)
    io.MouseDown[i] = buttons && (buttons->pressed(order[i]) || buttons->just_pressed(order[i]));
}

GuiPointerAreas gui_pointer_areas(const GuiZoom& zoom) {
  GuiPointerAreas out;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return out;
  // The way back from the toolkit's points to the window's pixels: the
  // inverse of the mapping applied to the pointer when the frame opened.
  const bool zoomed = zoom.factor > 0.0f && zoom.factor != 1.0f;
  const float factor = zoomed ? zoom.factor : 1.0f;
  const ImGuiIO& io = g->IO;
  glm::vec2 platform_scale(io.DisplayFramebufferScale.x / factor, io.DisplayFramebufferScale.y / factor);
  if (!(platform_scale.x > 0.0f) || !(platform_scale.y > 0.0f)) platform_scale = glm::vec2(1.0f);
  const bool area = zoom.area_size.x >= 1.0f && zoom.area_size.y >= 1.0f;
  const glm::vec2 offset = area ? zoom.area_origin : glm::vec2(0.0f);
  // Points of the toolkit, zoomed, then the desktop's pixels per point: the
  // cursor's pixels.
  const glm::vec2 to_pixels = factor * platform_scale;
  for (const ImGuiWindow* w : g->Windows) {
    if (!w->Active || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
    const glm::vec2 min(w->Pos.x, w->Pos.y);
    const glm::vec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
    out.windows.push_back({min * to_pixels + offset, max * to_pixels + offset});
  }
  out.popup_open = g->OpenPopupStack.Size > 0;
  out.press_owned = io.MouseDown[0] && io.MouseDownOwned[0];
  return out;
}

bool gui_takes_pointer(const GuiPointerAreas& areas, const std::optional<glm::vec2>& cursor) {
  if (areas.popup_open || areas.press_owned) return true;
  if (!cursor) return false;
  for (const GuiArea& a : areas.windows)
    if (cursor->x >= a.min.x && cursor->y >= a.min.y && cursor->x < a.max.x && cursor->y < a.max.y) return true;
  return false;
}

namespace {

void rule_gui_pointer(World& world) {
  const auto* areas = world.try_resource<GuiPointerAreas>();
  const auto* state = world.try_resource<GuiState>();
  if (!areas || !state) return;
  const auto* window = world.try_resource<Window>();
  const bool taken = gui_takes_pointer(*areas, window ? window->cursor : std::nullopt);
  if (taken != state->wants_pointer) world.resource_mut<GuiState>().wants_pointer = taken;
}

}  // namespace

void add_gui_pointer_ruling(App& app) {
  app.init_resource<GuiPointerAreas>();
  app.add_systems(PreUpdate, rule_gui_pointer);
}

}  // namespace engine
