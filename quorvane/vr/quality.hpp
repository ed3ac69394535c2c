// Frame-rate quality adaptation in the headset: late frames lower the
// rendering cost one step at a time (shadows, multisampling), never back up;
// a level fixed on the command line turns the watchdog off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/light.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

inline constexpr std::uint8_t max_quality_level = 4;

struct QualityRow {
  std::uint32_t shadow_map = 0;  // texels a side
  std::uint32_t cascades = 0;
  float max_distance = 0.0f;     // m
  float first_far = 0.0f;        // m, far bound of the first cascade
  std::uint32_t msaa = 0;        // samples
  bool sun_shadows = true;
  friend bool operator==(const QualityRow&, const QualityRow&) = default;
};
// The row of a level; levels above 4 count as 4.
QualityRow quality_row(std::uint8_t level);
// The cascade set of a level (minimum 0.2 m, overlap 0.25).
engine::CascadeShadowConfig quality_cascades(std::uint8_t level);

// The watchdog's state (resource).
struct Quality {
  float window = 0.0f;  // s counted in the measuring window
  std::uint32_t frames = 0;
  std::uint32_t slow = 0;
  float settle = 0.0f;  // s since the last start or change
  std::uint8_t level = 0;
  bool applied = false;
  std::uint8_t applied_level = 0;
  bool fixed = false;
  friend bool operator==(const Quality&, const Quality&) = default;
};
// Initial state: a command-line level (capped at 4) fixes it.
Quality initial_quality(std::optional<std::uint8_t> fixed_level);

// One frame of the watchdog; the log line when the level rises.
std::optional<std::string> adapt_step(Quality& q, float dt, std::optional<float> target);
// The renderer's switches at a level: its shadow map, cascades and
// multisampling; the other switches as they are.
engine::RenderQuality with_level(engine::RenderQuality quality, std::uint8_t level);

namespace quality {

void adapt(engine::Res<engine::Time> time, engine::OptRes<FrameTarget> target, engine::ResMut<Quality> q,
           engine::Res<engine::Log> log);
// Applies the level to the renderer switches and the sun lights: once per
// level change or new camera; the sun's shadows stay off at level 4. The
// one writer of these settings in VR: the scene's preset leaves them
// (`ShadowsManagedElsewhere`) and this runs after the scene's lighting.
void apply(engine::ResMut<Quality> q, engine::OptResMut<engine::RenderDevice> device,
           engine::Query<engine::DirectionalLight, engine::With<scene::sky::Sun>> suns,
           engine::Query<engine::Entity, engine::With<engine::Camera3d>, engine::Added<engine::Camera3d>> new_cameras);
// On entering a round: frames are judged only after 6 s again.
void restart_settle(engine::ResMut<Quality> q);

}  // namespace quality
}  // namespace quorvane::vr
