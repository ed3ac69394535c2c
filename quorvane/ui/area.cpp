#include "quorvane/ui/area.hpp"

#include <algorithm>
#include <cmath>

#include "quorvane/view/screen.hpp"

namespace quorvane::ui {

HudArea hud_area(glm::vec2 window, bool narrow) {
  if (!narrow) return {};
  Settings s;
  s.narrow = true;
  const auto w = static_cast<std::uint32_t>(std::max(window.x, 0.0f));
  const auto h = static_cast<std::uint32_t>(std::max(window.y, 0.0f));
  const view::ScreenLayout layout = view::screen_layout(s, w, h);
  if (!layout.viewport) return {};
  return {glm::vec2(layout.viewport->position), glm::vec2(layout.viewport->size)};
}

float hud_zoom(float width) {
  if (!(width > 0.0f) || width >= hud_min_width) return 1.0f;
  return std::max(hud_min_zoom, width / hud_min_width);
}

void apply_hud_area(engine::GuiZoom& zoom, glm::vec2 window, const Settings& settings) {
  const HudArea area = hud_area(window, settings.narrow);
  const float width = area.size.x > 0.0f ? area.size.x : window.x;
  const float factor = hud_zoom(width);
  if (std::abs(zoom.factor - factor) > 0.005f) zoom.factor = factor;
  if (zoom.area_origin != area.origin) zoom.area_origin = area.origin;
  if (zoom.area_size != area.size) zoom.area_size = area.size;
}

}  // namespace quorvane::ui
