/*
 * Trades shadow and multisampling cost against frame rate. adapt feeds the frame time to
 * adapt_step, which counts late frames over windows of two seconds and raises the level in the
 * shared Quality resource. apply compares that level with the last one it applied and, on a
 * difference or a new camera, copies the level's row to the renderer and the sun lights. The level
 * only climbs, from 0, the dearest, to 4, so a scene near the limit can't swing between two
 * settings.
 */
#include "quorvane/vr/quality.hpp"

#include <algorithm>

#include "common/format.hpp"

namespace quorvane::vr {

QualityRow quality_row(std::uint8_t level) {
  switch (std::min(level, max_quality_level)) {
    case 0: return {4096, 4, 600.0f, 16.0f, 4, true};
    case 1: return {2048, 3, 300.0f, 14.0f, 4, true};
    case 2: return {2048, 2, 150.0f, 14.0f, 2, true};
    // With a single cascade the first bound equals the maximum distance. Level 4 keeps these same
    // numbers and drops only the sun's shadows.
    case 3: return {1024, 1, 50.0f, 50.0f, 2, true};
    default: return {1024, 1, 50.0f, 50.0f, 2, false};
  }
}

engine::CascadeShadowConfig quality_cascades(std::uint8_t level) {
  QualityRow row = quality_row(level);
  engine::CascadeShadowConfig c;
  c.count = row.cascades;
  c.minimum_distance = 0.2f;
  c.maximum_distance = row.max_distance;
  c.first_far_bound = row.first_far;
  c.overlap_proportion = 0.25f;
  return c;
}

Quality initial_quality(std::optional<std::uint8_t> fixed_level) {
  Quality q;
  if (fixed_level) {
    q.fixed = true;
    q.level = std::min(*fixed_level, max_quality_level);
  }
  return q;
}

std::optional<std::string> adapt_step(Quality& q, float dt, std::optional<float> target) {
  if (!target || q.fixed || q.level > 3) return std::nullopt;
  q.settle += dt;
  // A frame over 0.25 s is a hitch such as a load: it counts towards settling but not as a late
  // frame.
  if (dt > 0.25f || q.settle < 6.0f) return std::nullopt;
  q.window += dt;
  q.frames += 1;
  // With a target of 11.1 ms a frame is late above about 14.4 ms. Over a window of 100 frames, 26
  // late ones raise the level and 25 do not.
  if (dt > 1.3f * *target) q.slow += 1;
  if (!(q.window >= 2.0f)) return std::nullopt;
  float ratio = static_cast<float>(q.slow) / static_cast<float>(std::max(q.frames, 1u));
  std::optional<std::string> line;
  if (ratio > 0.25f) {
    q.level += 1;
    // Starting at 3 rather than 0 leaves 3 s to settle after a change, against 6 s after entering
    // a round.
    q.settle = 3.0f;
    line = common::format("VR : {:.0} % d'images en retard (cible {:.1} ms) → qualité {}", ratio * 100.0f,
                          *target * 1000.0f, static_cast<unsigned>(q.level));
  }
  q.window = 0.0f;
  q.frames = 0;
  q.slow = 0;
  return line;
}

engine::RenderQuality with_level(engine::RenderQuality quality, std::uint8_t level) {
  QualityRow row = quality_row(level);
  quality.shadow_map_size = row.shadow_map;
  quality.shadow_cascades = row.cascades;
  quality.msaa = row.msaa;
  return quality;
}

namespace quality {

void adapt(engine::Res<engine::Time> time, engine::OptRes<FrameTarget> target, engine::ResMut<Quality> q,
           engine::Res<engine::Log> log) {
  std::optional<float> t = target ? target->seconds : std::nullopt;
  if (auto line = adapt_step(*q, time->delta(), t)) log->info(*line);
}

void apply(engine::ResMut<Quality> q, engine::OptResMut<engine::RenderDevice> device,
           engine::Query<engine::DirectionalLight, engine::With<scene::sky::Sun>> suns,
           engine::Query<engine::Entity, engine::With<engine::Camera3d>, engine::Added<engine::Camera3d>> new_cameras) {
  std::uint8_t level = q.read().level;
  // This stands before the early return so that it runs each frame, and shadows switched on again
  // by the scene's lighting go off once more.
  if (level > 3) {
    for (auto light : suns)
      if (light.read().shadows_enabled) light->shadows_enabled = false;
  }
  // The applied flag is needed because applied_level starts at 0, which would otherwise pass for a
  // level 0 already in place.
  if (q.read().applied && q.read().applied_level == level && new_cameras.is_empty()) return;
  q->applied = true;
  q->applied_level = level;
  // The renderer's multisampling is one switch for every camera; its
  // switches are written only when they differ, so that it rebuilds
  // nothing needlessly.
  if (device && device->renderer) {
    engine::Renderer& r = *device->renderer;
    engine::RenderQuality next = with_level(r.quality(), level);
    if (next != r.quality()) r.set_quality(next);
  }
  engine::CascadeShadowConfig cascades = quality_cascades(level);
  for (auto light : suns) light->cascades = cascades;
}

void restart_settle(engine::ResMut<Quality> q) { q->settle = 0.0f; }

}  // namespace quality
}  // namespace quorvane::vr
