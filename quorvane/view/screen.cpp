/*
 * Derives camera framing and lighting values from the settings and writes them only where they
 * differ. screen_layout computes the wanted layout purely from numbers, and screen_setup compares
 * it with the camera's present one through apply_screen_layout before touching the camera.
 * sync_lighting_values follows the same pattern for the lighting and reports whether it wrote, so
 * its caller can decide about change marking.
 */
#include "quorvane/view/screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/window.hpp"

namespace quorvane::view {

ScreenLayout screen_layout(const Settings& settings, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  ScreenLayout layout;
  glm::uvec2 view{w, h};
  if (settings.narrow) {
    // The largest centred square: a 1920 x 1080 window gives s = 1080 at position (420, 0).
    const std::uint32_t s = std::min(w, h);
    layout.viewport = ScreenViewport{{(w - s) / 2, (h - s) / 2}, {s, s}};
    view = {s, s};
  }
  // Shifts up to 0.5 mm count as none, and the width limit keeps the division below away from
  // zero.
  if (std::fabs(settings.screen_offset_mm) > 0.5f && settings.screen_width_mm > 100.0f) {
    // Millimetres become pixels of the view: an offset of 500 on a 4000 mm screen 1920 pixels wide
    // gives -240. Full size and size are equal, so the image is shifted but not scaled.
    const float offset_x = -settings.screen_offset_mm / settings.screen_width_mm * static_cast<float>(view.x);
    layout.sub_view = SubView{view, {offset_x, 0.0f}, view};
  }
  return layout;
}

bool apply_screen_layout(ScreenLayout& held, const ScreenLayout& wanted) {
  bool changed = false;
  if (held.viewport != wanted.viewport) {
    held.viewport = wanted.viewport;
    changed = true;
  }
  if (held.sub_view != wanted.sub_view) {
    held.sub_view = wanted.sub_view;
    changed = true;
  }
  return changed;
}

void screen_setup(engine::World& world) {
  const auto* settings = world.try_resource<Settings>();
  const auto* window = world.try_resource<engine::Window>();
  if (!settings || !window) return;
  std::size_t cameras = 0;
  for (const engine::Camera3d& cam : world.query<const engine::Camera3d>()) {
    (void)cam;
    ++cameras;
  }
  if (cameras != 1) return;
  const ScreenLayout wanted = screen_layout(*settings, window->width, window->height);
  for (const engine::Camera3d& cam : world.query<const engine::Camera3d>()) {
    // held is a local copy read through the const query. apply_screen_layout writes to that copy,
    // and just its return value matters here.
    ScreenLayout held;
    if (cam.viewport) held.viewport = ScreenViewport{cam.viewport->position, cam.viewport->size};
    if (cam.sub_view) held.sub_view = SubView{cam.sub_view->full_size, cam.sub_view->offset, cam.sub_view->size};
    if (!apply_screen_layout(held, wanted)) return;
  }
  // Something differs: only now is the camera borrowed for writing (which
  // marks it changed).
  for (auto cam : world.query<engine::Camera3d>()) {
    if (wanted.viewport) cam->viewport = engine::Viewport{wanted.viewport->position, wanted.viewport->size};
    else cam->viewport.reset();
    if (wanted.sub_view)
      cam->sub_view = engine::SubView{wanted.sub_view->full_size, wanted.sub_view->offset, wanted.sub_view->size};
    else cam->sub_view.reset();
  }
}

bool sync_lighting_values(scene::sky::Lighting& lighting, const Settings& settings,
                          std::optional<std::string_view> hour_env, std::optional<std::string_view> debug_env) {
  bool shadows = settings.shadows;
  if (shadows && debug_env && debug_env->find("noshadow") != std::string_view::npos) shadows = false;
  bool changed = false;
  if (lighting.clouds != settings.clouds) {
    lighting.clouds = settings.clouds;
    changed = true;
  }
  if (lighting.shadows != shadows) {
    lighting.shadows = shadows;
    changed = true;
  }
  // A given hour_env blocks the setting, so the hour already in the lighting stays.
  if (!hour_env && lighting.hour != settings.hour) {
    lighting.hour = settings.hour;
    changed = true;
  }
  return changed;
}

}  // namespace quorvane::view
