// Screen set-up (square 1:1 viewport, sideways shift for a player standing
// off the centre of a projection screen) and the settings' hour, clouds and
// shadows mirrored into the scene's lighting, written only on change.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ecs.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::view {

struct ScreenViewport {
  glm::uvec2 position{0};
  glm::uvec2 size{0};
  friend bool operator==(const ScreenViewport&, const ScreenViewport&) = default;
};

// The camera renders the part of a virtual full image starting at `offset`.
struct SubView {
  glm::uvec2 full_size{0};
  glm::vec2 offset{0.0f};
  glm::uvec2 size{0};
  friend bool operator==(const SubView&, const SubView&) = default;
};

struct ScreenLayout {
  std::optional<ScreenViewport> viewport;
  std::optional<SubView> sub_view;
  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// The camera's viewport and sub-view for a window of `width` x `height`
// physical pixels (each raised to at least 1).
ScreenLayout screen_layout(const Settings& settings, std::uint32_t width, std::uint32_t height);

// Writes `wanted` into `held` part by part, only where it differs; true
// when anything was written.
bool apply_screen_layout(ScreenLayout& held, const ScreenLayout& wanted);

// Update: fits the single 3-D camera to the primary window (square 1:1
// viewport, sideways shift), writing the camera only where it differs.
// Nothing when there is not exactly one window or one 3-D camera.
void screen_setup(engine::World& world);

// Copies clouds, shadows and (unless QUORVANE_HOUR is set to valid text)
// the hour into `lighting`, only where they differ; true when written.
// `hour_env` and `debug_env` are the variables' values when set to valid text.
bool sync_lighting_values(scene::sky::Lighting& lighting, const Settings& settings,
                          std::optional<std::string_view> hour_env, std::optional<std::string_view> debug_env);

}  // namespace quorvane::view
