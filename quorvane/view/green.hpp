// Green reading aids as data: the gimme circle, the grid of slope arrows, the
// slope heat-map mesh and the putt preview's path. Drawing them (gizmos, mesh
// assets) is the engine side's job.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::view {

struct Slope {
  double gx = 0.0;
  double gy = 0.0;
  double percent = 0.0;
};
// Central differences over 0.8 m.
Slope slope_at(const Course& course, double x, double y);

// Even-odd test against the polygon (first edge from the last point to the first).
bool point_in_polygon(std::span<const ballflight::Point2> polygon, double x, double y);

// The aids show while the round goes on, no shot flies, and the ball lies on
// the fringe or green or is less than 35 m from the pin.
bool green_aids_shown(const RoundRes& round, const ShotState& shot);

// The gimme circle (flat, 32 segments, white alpha 0.7), when asked for and
// the gimme distance is above 0.
struct GimmeCircle {
  glm::vec3 centre{0.0f};  // scene, 0.03 m above the pin
  float radius = 0.0f;
  glm::vec4 colour{1.0f, 1.0f, 1.0f, 0.7f};
};
std::optional<GimmeCircle> gimme_circle(const RoundRes& round, const Settings& settings, const Origin& origin);

// Colour of a grid point by slope % (sRGB, alpha last).
glm::vec4 grid_colour(double percent);

// One grid point: an arrow downhill from `base` to `tip`, or (flat spot) a
// sphere of radius 0.04 m at `base`.
struct SlopeMark {
  glm::vec3 base{0.0f};
  std::optional<glm::vec3> tip;
  glm::vec4 colour{0.0f};
};
inline constexpr std::size_t slope_grid_cap = 2500;
// The grid over the green polygon (1.2 m spacing, at most 2500 points,
// checked between rows); nothing for a polygon of fewer than 3 points.
std::vector<SlopeMark> slope_grid(const Course& course, std::span<const ballflight::Point2> green,
                                  const Origin& origin);

// Heat-map colour of a slope % (sRGB gradient, no alpha).
glm::vec3 heat_colour(double percent);

struct HeatMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colours;  // linear RGBA, alpha 0.5
  std::vector<std::uint32_t> indices;
};
// The heat-map mesh over the green (0.5 m spacing, at most 240 x 240
// vertices); none when the polygon has fewer than 3 points or no cell has
// four corners inside.
std::optional<HeatMesh> heat_map_mesh(const Course& course, std::span<const ballflight::Point2> green,
                                      const Origin& origin);

// --- putt preview --------------------------------------------------------

using PuttKey = std::array<std::int64_t, 7>;
// ball east x 100, ball north x 100, aim east x 2000, aim north x 2000, pin
// east x 100, pin north x 100, green speed x 100 (truncated, NaN 0,
// saturated). A moved pin or a faster green changes the putt, so they are
// part of what the cached path was made for.
PuttKey putt_key(const Point3& ball, const std::array<double, 2>& aim, const Point3& pin, double stimp);

// Whether the preview is shown this frame.
bool putt_preview_shown(const Settings& settings, const RoundRes& round, const ShotState& shot, const Aim& aim);

// The pace (m/s) the solver reads for the current ball's putt on this green:
// slopes and break included, the ball stopping just past the hole.
double putt_read_speed(const Course& course, const RoundRes& round, const Settings& settings);

// The path (scene points 0.03 m above the roll, kept every 0.3 m) of the
// putt the solver proposes from the current ball along the aim, at the read
// pace (given, or read here).
std::vector<glm::vec3> putt_preview_path(const Course& course, const RoundRes& round, const Aim& aim,
                                         const Settings& settings, const Origin& origin);
std::vector<glm::vec3> putt_preview_path(const Course& course, const RoundRes& round, const Aim& aim,
                                         const Settings& settings, const Origin& origin, double speed);

// The read pace is kept while only the aim turns: reading the green costs
// around a hundred rolls.
struct PuttPreviewCache {
  std::optional<PuttKey> key;
  std::vector<glm::vec3> points;
  std::optional<PuttKey> pace_key;
  double pace = 0.0;
};
// Recomputes the path when the key changed; true when it did.
bool refresh_putt_preview(PuttPreviewCache& cache, const Course& course, const RoundRes& round, const Aim& aim,
                          const Settings& settings, const Origin& origin);

// The dots drawn: points 1 .. n-1 (radius 0.025 m), white with alpha 1 - 0.6 k / n.
struct PreviewDot {
  glm::vec3 pos{0.0f};
  float alpha = 1.0f;
};
std::vector<PreviewDot> putt_preview_dots(std::span<const glm::vec3> points);

}  // namespace quorvane::view
