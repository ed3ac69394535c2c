/*
 * Computes what a player reads a green by: slope marks, a coloured slope sheet, a gimme ring and
 * the predicted roll of a putt. slope_at feeds both the marks and the sheet, point_in_polygon
 * keeps them to the green, and scene_at turns course points into scene points as the last step.
 * The putt side goes from a solver that picks a speed, through a simulated roll at that speed, to
 * thinned points and fading dots. Nothing is remembered here between calls; the caller owns the
 * cache that refresh_putt_preview checks and fills.
 */
#include "quorvane/view/green.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ballflight/aero.hpp"
#include "ballflight/clubs.hpp"
#include "ballflight/putt_line.hpp"
#include "ballflight/simulate.hpp"
#include "common/saturating_cast.hpp"
#include "engine/gfx/color.hpp"
#include "quorvane/course/terrain.hpp"

namespace quorvane::view {
namespace {

// Subtracts the origin in double and narrows only the remainder, so large course coordinates keep
// their fine detail in float. North becomes negative z: a point 12 m north of the origin gets z =
// -12.
glm::vec3 scene_at(const Origin& origin, double x, double y, double z) {
  return {static_cast<float>(x - origin.x), static_cast<float>(z - origin.z), static_cast<float>(origin.y - y)};
}

struct Box {
  // Starts inverted, so the first real coordinate replaces both ends and an untouched box makes
  // the loops in slope_grid run zero times. y0 copies x0, so x0 must stay declared before it.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
};
Box bounds(std::span<const ballflight::Point2> poly) {
  Box b;
  for (const auto& p : poly) {
    // Each axis skips NaN on its own: a point with one bad coordinate still widens the box along
    // the other.
    if (!std::isnan(p[0])) {
      b.x0 = std::min(b.x0, p[0]);
      b.x1 = std::max(b.x1, p[0]);
    }
    if (!std::isnan(p[1])) {
      b.y0 = std::min(b.y0, p[1]);
      b.y1 = std::max(b.y1, p[1]);
    }
  }
  return b;
}

}  // namespace

Slope slope_at(const Course& course, double x, double y) {
  Slope s;
  // The divisor is twice the 0.4 m step and must change with it. The gradient points uphill:
  // heights 0.016 m apart across the span give 0.02, which is 2 percent.
  s.gx = (course.height_at(x + 0.4, y) - course.height_at(x - 0.4, y)) / 0.8;
  s.gy = (course.height_at(x, y + 0.4) - course.height_at(x, y - 0.4)) / 0.8;
  s.percent = 100.0 * std::sqrt(s.gx * s.gx + s.gy * s.gy);
  return s;
}

bool point_in_polygon(std::span<const ballflight::Point2> poly, double x, double y) {
  if (poly.size() < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = poly[i][0], yi = poly[i][1], xj = poly[j][0], yj = poly[j][1];
    // Flips for each edge that crosses the point's row to its right. The first test fails for a
    // horizontal edge, so the division never sees yj == yi. A vertex exactly on the row counts as
    // below it, so a shared corner is not counted twice; on a unit square (0, 0) is inside and (1,
    // 1) is not.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool green_aids_shown(const RoundRes& round, const ShotState& shot) {
  if (round.over || shot.flight) return false;
  const CurrentBall ball = current_ball(round);
  if (ball.lie == ballflight::Lie::Fringe || ball.lie == ballflight::Lie::Green) return true;
  QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
  return horizontal_distance(ball.pos, round.holes[round.hole].pin) < 35.0;
}

std::optional<GimmeCircle> gimme_circle(const RoundRes& round, const Settings& settings, const Origin& origin) {
  const double g = round.setup.gimme_m;
  // The negated comparison also turns away a NaN distance.
  if (!settings.show_gimme_circle || !(g > 0.0)) return std::nullopt;
  const Point3& pin = round.holes[round.hole].pin;
  GimmeCircle c;
  c.centre = scene_at(origin, pin[0], pin[1], pin[2] + 0.03);
  c.radius = static_cast<float>(g);
  return c;
}

glm::vec4 grid_colour(double p) {
  // A limit belongs to the band above it, so exactly 2.0 is yellow. NaN fails each test and ends
  // up red, while heat_colour gives it the first stop's blue.
  if (p < 1.0) return {0.45f, 0.85f, 1.0f, 0.85f};
  if (p < 2.0) return {0.40f, 1.0f, 0.45f, 0.9f};
  if (p < 3.0) return {1.0f, 0.9f, 0.2f, 0.95f};
  if (p < 4.5) return {1.0f, 0.55f, 0.1f, 1.0f};
  return {1.0f, 0.15f, 0.1f, 1.0f};
}

std::vector<SlopeMark> slope_grid(const Course& course, std::span<const ballflight::Point2> green,
                                  const Origin& origin) {
  std::vector<SlopeMark> marks;
  if (green.size() < 3) return marks;
  const Box b = bounds(green);
  for (double y = b.y0; y <= b.y1; y += 1.2) {
    // A row already begun is finished, so the result can exceed the cap by part of one row.
    if (marks.size() >= slope_grid_cap) break;
    for (double x = b.x0; x <= b.x1; x += 1.2) {
      if (!point_in_polygon(green, x, y)) continue;
      const Slope s = slope_at(course, x, y);
      SlopeMark m;
      m.base = scene_at(origin, x, y, course.height_at(x, y) + 0.03);
      m.colour = grid_colour(s.percent);
      const double g = std::sqrt(s.gx * s.gx + s.gy * s.gy);
      // Below this gradient (0.01 percent) the direction is mostly noise and dividing by g could
      // blow up, so the mark keeps no tip.
      if (g > 1e-4) {
        // Longer for steeper ground: 2 percent gives 0.39 m, and from 5 percent on the length
        // stays at 0.75 m, short of the 1.2 m spacing.
        const double len = std::min(s.percent * 0.12 + 0.15, 0.75);
        // Minus, because the gradient points uphill and the arrow must point down. The tip takes
        // its own ground height, so the arrow tilts with the slope.
        const double tx = x - s.gx / g * len;
        const double ty = y - s.gy / g * len;
        m.tip = scene_at(origin, tx, ty, course.height_at(tx, ty) + 0.03);
      }
      marks.push_back(m);
    }
  }
  return marks;
}

glm::vec3 heat_colour(double p) {
  struct Stop {
    double at;
    glm::vec3 c;
  };
  static constexpr std::array<Stop, 6> stops{{{0.0, {0.25f, 0.55f, 1.0f}},
                                              {1.0, {0.2f, 0.85f, 0.95f}},
                                              {2.0, {0.3f, 0.95f, 0.35f}},
                                              {3.0, {1.0f, 0.9f, 0.2f}},
                                              {4.5, {1.0f, 0.5f, 0.1f}},
                                              {6.0, {0.95f, 0.1f, 0.1f}}}};
  if (!(p > stops[0].at)) return stops[0].c;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // The first stop at or above p closes the interval. For p = 3.75 that is 4.5, so f = 0.75 /
    // 1.5 = 0.5, halfway from yellow to orange.
    if (stops[i].at >= p) {
      const double f = (p - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return glm::mix(stops[i - 1].c, stops[i].c, static_cast<float>(f));
    }
  }
  return stops.back().c;
}

std::optional<HeatMesh> heat_map_mesh(const Course& course, std::span<const ballflight::Point2> green,
                                      const Origin& origin) {
  if (green.size() < 3) return std::nullopt;
  const Box b = bounds(green);
  const auto count = [](double span) {
    // One vertex more than the half-metre cells needed to cover the span: 30.2 m gives 61 + 1 =
    // 62, the last at 30.5 m. At the limit of 240 the sheet reaches 119.5 m and the rest of a
    // larger green is left out.
    const double n = std::ceil(2.0 * span) + 1.0;
    return static_cast<std::size_t>(std::clamp(n, 1.0, 240.0));
  };
  const std::size_t nx = count(b.x1 - b.x0);
  const std::size_t ny = count(b.y1 - b.y0);
  HeatMesh mesh;
  std::vector<bool> inside;
  mesh.positions.reserve(nx * ny);
  for (std::size_t j = 0; j < ny; ++j) {
    const double y = b.y0 + 0.5 * static_cast<double>(j);
    for (std::size_t i = 0; i < nx; ++i) {
      const double x = b.x0 + 0.5 * static_cast<double>(i);
      mesh.positions.push_back(scene_at(origin, x, y, course.height_at(x, y) + 0.025));
      mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
      const glm::vec3 c = heat_colour(slope_at(course, x, y).percent);
      mesh.colours.emplace_back(engine::srgb_to_linear(c.r), engine::srgb_to_linear(c.g), engine::srgb_to_linear(c.b), 0.5f);
      // Outside vertices are stored too, so that `inside` and `positions` share the index j * nx +
      // i that the cell loop relies on.
      inside.push_back(point_in_polygon(green, x, y));
    }
  }
  for (std::size_t j = 0; j + 1 < ny; ++j) {
    for (std::size_t i = 0; i + 1 < nx; ++i) {
      // With nx = 62, the cell at i = 3, j = 2 has a = 127 and c = 189, one row further north.
      const auto a = static_cast<std::uint32_t>(j * nx + i);
      const std::uint32_t bb = a + 1;
      const auto c = static_cast<std::uint32_t>((j + 1) * nx + i);
      const std::uint32_t d = c + 1;
      // Cells that straddle the outline are dropped whole, so the sheet stops a little short of
      // the edge instead of spilling over it.
      if (!(inside[a] && inside[bb] && inside[c] && inside[d])) continue;
      mesh.indices.insert(mesh.indices.end(), {a, c, bb, bb, c, d});
    }
  }
  if (mesh.indices.empty()) return std::nullopt;
  return mesh;
}

PuttKey putt_key(const Point3& ball, const std::array<double, 2>& aim, const Point3& pin, double stimp) {
  // Scaling sets how far something must move before the cache is stale: a centimetre for
  // positions, 0.0005 for an aim component. An east of 12.348 m becomes 1234.
  return {common::saturating_cast<std::int64_t>(ball[0] * 100.0),
          common::saturating_cast<std::int64_t>(ball[1] * 100.0),
          common::saturating_cast<std::int64_t>(aim[0] * 2000.0),
          common::saturating_cast<std::int64_t>(aim[1] * 2000.0),
          common::saturating_cast<std::int64_t>(pin[0] * 100.0),
          common::saturating_cast<std::int64_t>(pin[1] * 100.0),
          common::saturating_cast<std::int64_t>(stimp * 100.0)};
}

bool putt_preview_shown(const Settings& settings, const RoundRes& round, const ShotState& shot, const Aim& aim) {
  if (!settings.putt_preview || round.over || shot.flight || shot.pause > 0.0f) return false;
  if (aim.club != putter_club) return false;
  const ballflight::Lie lie = current_ball(round).lie;
  return lie == ballflight::Lie::Fringe || lie == ballflight::Lie::Green;
}

double putt_read_speed(const Course& course, const RoundRes& round, const Settings& settings) {
  const CurrentBall ball = current_ball(round);
  const Point3& pin = round.holes[round.hole].pin;
  const double elevation = settings.elevation_override.value_or(course_elevation(course));
  const ballflight::Environment env = ballflight::make_environment(elevation, settings.temperature_c, 0.5);
  // The height comes from the terrain and not from the ball, as in putt_preview_path. Keep start,
  // environment and cup the same in both, or the speed found here will not suit the roll drawn
  // there.
  const ballflight::Vec3 start{ball.pos[0], ball.pos[1], course.height_at(ball.pos[0], ball.pos[1])};
  const ballflight::CupTarget cup{pin[0], pin[1], pin[2], 0.054};
  return ballflight::solve_putt_line(start, cup, env, CourseTerrain(course)).speed;
}

std::vector<glm::vec3> putt_preview_path(const Course& course, const RoundRes& round, const Aim& aim,
                                         const Settings& settings, const Origin& origin) {
  return putt_preview_path(course, round, aim, settings, origin, putt_read_speed(course, round, settings));
}

std::vector<glm::vec3> putt_preview_path(const Course& course, const RoundRes& round, const Aim& aim,
                                         const Settings& settings, const Origin& origin, double speed) {
  const CurrentBall ball = current_ball(round);
  const Point3& pin = round.holes[round.hole].pin;
  const double elevation = settings.elevation_override.value_or(course_elevation(course));
  const ballflight::Environment env = ballflight::make_environment(elevation, settings.temperature_c, 0.5);
  const double x = ball.pos[0];
  const double y = ball.pos[1];
  const ballflight::Vec3 start{x, y, course.height_at(x, y)};
  const CourseTerrain terrain(course);
  const ballflight::CupTarget cup{pin[0], pin[1], pin[2], 0.054};
  ballflight::SimOptions options;
  options.time_step = 0.001;
  options.max_time = 40.0;
  options.sample_interval = 0.02;
  options.seed = 0;
  options.cup_level = 1;
  const ballflight::SimResult roll = ballflight::simulate_roll(start, ballflight::Vec3{aim.dir[0], aim.dir[1], 0.0},
                                                               speed, env, terrain, cup, options);
  std::vector<glm::vec3> points;
  const ballflight::TrajectoryPoint* last = nullptr;
  for (const auto& p : roll.trajectory) {
    // Distance is taken from the last point kept, not the previous sample, so slow stretches still
    // add up to 0.3 m. At 1 m/s a sample covers 2 cm and about one in fifteen stays. The first is
    // always kept; the resting point may be dropped.
    if (last && std::hypot(p.x - last->x, p.y - last->y) < 0.3) continue;
    points.push_back(scene_at(origin, p.x, p.y, p.z + 0.03));
    last = &p;
  }
  return points;
}

bool refresh_putt_preview(PuttPreviewCache& cache, const Course& course, const RoundRes& round, const Aim& aim,
                          const Settings& settings, const Origin& origin) {
  const PuttKey key = putt_key(current_ball(round).pos, aim.dir, round.holes[round.hole].pin, settings.stimp);
  if (cache.key && *cache.key == key) return false;
  // A zero aim takes direction out of this key, so turning the aim reruns one roll but not the
  // costly solver.
  const PuttKey pace_key = putt_key(current_ball(round).pos, {0.0, 0.0}, round.holes[round.hole].pin, settings.stimp);
  if (!cache.pace_key || *cache.pace_key != pace_key) {
    cache.pace = putt_read_speed(course, round, settings);
    cache.pace_key = pace_key;
  }
  cache.points = putt_preview_path(course, round, aim, settings, origin, cache.pace);
  // Stored only after the points are ready, so a key in the cache always has its path beside it.
  cache.key = key;
  return true;
}

std::vector<PreviewDot> putt_preview_dots(std::span<const glm::vec3> points) {
  std::vector<PreviewDot> dots;
  const std::size_t n = points.size();
  if (n <= 1) return dots;
  for (std::size_t k = 1; k < n; ++k) {
    // With n = 5 the alphas run 0.88, 0.76, 0.64, 0.52. Point 0, the start of the roll, gets no
    // dot, and k < n keeps alpha above 0.4.
    dots.push_back({points[k], 1.0f - 0.6f * static_cast<float>(k) / static_cast<float>(n)});
  }
  return dots;
}

}  // namespace quorvane::view
