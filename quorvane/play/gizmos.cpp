/*
 * Feeds the shot's line strips to the engine's gizmos, converting points and colours on the way.
 * Separately, tracer_width keeps the default line width in step with the settings.
 */
#include "quorvane/play/gizmos.hpp"

#include <vector>

#include "engine/gfx/color.hpp"

namespace quorvane::inline play {

glm::vec4 gizmo_colour(const Rgba& srgb) {
  // Alpha is a blend factor, not a light level, so it stays unconverted.
  return {engine::srgb_to_linear(srgb[0]), engine::srgb_to_linear(srgb[1]), engine::srgb_to_linear(srgb[2]),
          srgb[3]};
}

void gizmos_system(engine::Res<Settings> settings, engine::Res<Origin> origin, engine::Res<ShotState> state,
                   engine::Res<Aim> aim, engine::Res<RoundRes> round, engine::Res<Course> course,
                   engine::ResMut<engine::Gizmos> gizmos) {
  const std::vector<LineStrip> strips = shot_gizmo_lines(*state, *settings, *origin, *aim, *round, *course);
  if (strips.empty()) return;
  // One buffer serves all strips, since clear() keeps its capacity.
  std::vector<glm::vec3> points;
  for (const LineStrip& strip : strips) {
    points.clear();
    points.reserve(strip.points.size());
    for (const ScenePoint& p : strip.points) points.emplace_back(p[0], p[1], p[2]);
    gizmos->linestrip(points, gizmo_colour(strip.colour));
  }
}

void tracer_width(engine::Res<Settings> settings, engine::ResMut<engine::Gizmos> gizmos) {
  const float width = tracer_line_width(*settings);
  // Writing only a different width avoids needless change marks.
  if (gizmos.read().default_width != width) gizmos->default_width = width;
}

}  // namespace quorvane::play
