/*
 * Fits the GUI to the window: one step picks the area, the next derives a zoom from its size, and
 * the last writes both into the GUI mapping. An area of size zero means the whole window, so the
 * zoom then comes from the window size.
 */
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

float hud_zoom(glm::vec2 size) {
  if (!(size.x > 0.0f)) return 1.0f;
  // The tighter side wins: 800 × 405 gives min(1.25, 0.75) = 0.75.
  const float small = std::min(size.x / hud_min_width, size.y > 0.0f ? size.y / hud_min_height : 1.0f);
  if (small < 1.0f) return std::max(hud_min_zoom, small);
  return std::max(1.0f, std::min(size.x / hud_full_width, size.y / hud_full_height));
}

void apply_hud_area(engine::GuiZoom& zoom, glm::vec2 window, const Settings& settings) {
  const HudArea area = hud_area(window, settings.narrow);
  const float factor = hud_zoom(area.size.x > 0.0f ? area.size : window);
  // Zoom differences up to 0.005 are ignored; origin and size are compared exactly.
  if (std::abs(zoom.factor - factor) > 0.005f) zoom.factor = factor;
  if (zoom.area_origin != area.origin) zoom.area_origin = area.origin;
  if (zoom.area_size != area.size) zoom.area_size = area.size;
}

}  // namespace quorvane::ui
