/*
 * Gives the practice modes their default distances in the user's units and works out where a shot
 * starts, where it aims and which shapes are painted on the range. station_layout takes its green
 * from green_for and then sets the radius itself; op36_course_start takes its candidate start from
 * point_back_along. Only apply_units changes its argument; the geometry works on x and y in metres
 * and returns fresh values.
 */
#include "quorvane/practice/setup.hpp"

#include <algorithm>
#include <cmath>

#include "common/unicode_space.hpp"
#include "quorvane/practice/drill_setup.hpp"

namespace quorvane::practice {

void apply_units(PracticeSetup& s, bool metric) {
  const std::uint8_t units = metric ? 1 : 0;
  // A repeat call with the same system stops here, so distances edited since the last switch
  // survive.
  if (s.units_applied == units) return;
  s.units_applied = units;

  s.dynamic = DynamicSetup{};
  // The non-metric values are round yards at 0.9144 m: 45.72 is 50 yd, 137.16 is 150 yd and 91.44
  // below is 100 yd.
  s.dynamic.min_m = metric ? 50.0 : 45.72;
  s.dynamic.max_m = metric ? 140.0 : 137.16;
  s.dynamic.yards = !metric;

  s.builder_distance = metric ? 100.0 : 91.44;
  if (s.playground_shots == 0) s.playground_shots = 2;

  s.ladder = ladder_preset_builtin(s.ladder_preset, !metric);

  s.sixty = SixtySetup{};
  if (metric) {
    s.sixty.first = 45.0;
    s.sixty.step = 5.0;
    s.sixty.random_min = 35.0;
    s.sixty.random_max = 135.0;
  }
  s.sixty.yards = !metric;

  if (s.challenge_shots == 0) s.challenge_shots = 5;
  s.long_drive = LongDriveSetup{metric ? 45.0 : 45.72, 6, 150};
  if (s.bag_clubs.empty()) {
    s.bag_clubs = bag_measure_defaults().clubs;
    s.bag_shots = 5;
  }
}

namespace {
double len(double x, double y) { return std::sqrt(x * x + y * y); }
}  // namespace

CanvasShape green_for(std::array<double, 2> start, std::array<double, 2> target) {
  const double dx = target[0] - start[0];
  const double dy = target[1] - start[1];
  // The 0.1 floor avoids a division by zero when start and target coincide.
  const double l = std::max(len(dx, dy), 0.1);
  CanvasShape g;
  g.kind = ShapeKind::Green;
  g.x = target[0] + 2.0 * dx / l;
  g.y = target[1] + 2.0 * dy / l;
  // Between the limits the edge stops 1.5 m short of the start: a target 5 m away puts the centre
  // at 7 m and the radius at 5.5.
  g.size = std::clamp(len(g.x - start[0], g.y - start[1]) - 1.5, 3.0, 12.0);
  return g;
}

StationLayout station_layout(double d, double b, StationLie lie) {
  StationLayout out;
  const double c = lie == StationLie::Tee ? 0.0 : 10.0;
  out.start = {0.0, c};
  d = std::clamp(d, 0.5, range_depth_m - c);
  // Keeps the root below real; the negated test also turns a NaN offset into 0. The target stays d
  // metres from the start in a straight line: d = 100, b = 60 gives 80 m forward.
  if (!(std::abs(b) < 0.9 * d)) b = 0.0;
  out.target = {b, c + std::sqrt(d * d - b * b)};

  CanvasShape green = green_for(out.start, out.target);
  const double o = len(green.x - out.start[0], green.y - out.start[1]);
  // A putt must start on the green, so the radius reaches 3 m past the start; other lies keep the
  // start outside where the 3 m minimum allows.
  green.size = lie == StationLie::Green ? std::max(o + 3.0, 12.0) : std::clamp(o - 1.5, 3.0, 12.0);
  out.shapes.push_back(green);

  std::optional<std::uint8_t> surface;
  double radius = 2.5;
  switch (lie) {
    case StationLie::Fairway: surface = 2; break;
    case StationLie::Rough: surface = 1; break;
    case StationLie::Bunker: surface = 5, radius = 4.0; break;
    case StationLie::Fringe: surface = 8; break;
    default: break;
  }
  // Centred on the start, which is at y = 10 for each lie that sets a surface.
  if (surface) out.shapes.push_back({ShapeKind::Disc, *surface, radius, 0.0, 10.0});
  return out;
}

std::array<double, 2> point_back_along(std::span<const std::array<double, 2>> line, std::array<double, 2> end,
                                       double distance) {
  if (line.empty()) return end;
  std::vector<std::array<double, 2>> pts(line.begin(), line.end());
  if (pts.size() >= 2) pts.back() = end;
  else pts.push_back(end);
  double r = distance;
  for (std::size_t i = pts.size() - 1; i > 0; --i) {
    const auto& far = pts[i];
    const auto& near = pts[i - 1];
    const double g = len(far[0] - near[0], far[1] - near[1]);
    // Ends in the segment that holds the remaining distance; the 1e-9 test skips repeated points.
    // With segments of 100 and 50 m, going back 70 leaves 20 for the longer one, so t = 0.2.
    if (r <= g && g > 1e-9) {
      const double t = r / g;
      return {far[0] + (near[0] - far[0]) * t, far[1] + (near[1] - far[1]) * t};
    }
    r -= g;
  }
  return pts.front();
}

std::array<double, 3> op36_course_start(const Course& course, std::array<double, 2> tee, std::array<double, 2> pin,
                                        std::span<const std::array<double, 2>> path,
                                        std::optional<double> level_distance) {
  std::array<double, 2> start = tee;
  if (level_distance) {
    std::vector<std::array<double, 2>> line(path.begin(), path.end());
    if (line.size() < 2) line = {tee, pin};
    const auto cand = point_back_along(line, pin, *level_distance);
    if (len(cand[0] - pin[0], cand[1] - pin[1]) < len(tee[0] - pin[0], tee[1] - pin[1])) start = cand;
  }
  const double dx = pin[0] - start[0];
  const double dy = pin[1] - start[1];
  const double l = std::max(len(dx, dy), 1e-6);
  std::array<double, 2> pos = start;
  // Steps 1 m at a time toward the pin until a point is in bounds and its surface code is not 6.
  // If none qualifies, the capped t makes the pin itself the result.
  for (double k = 0.0;; k += 1.0) {
    const double t = std::min(k / l, 1.0);
    pos = {start[0] + dx * t, start[1] + dy * t};
    if (course.in_bounds(pos[0], pos[1])) {
      const auto cell = course.cell_index(pos[0], pos[1]);
      if (!cell || *cell >= course.surface.size() || course.surface[*cell] != 6) break;
    }
    if (k >= l) break;
  }
  return {pos[0], pos[1], course.height_at(pos[0], pos[1])};
}

std::array<double, 2> op36_range_target(std::size_t hole) {
  static constexpr std::array<std::array<double, 2>, 9> targets{
      {{-15, 330}, {10, 160}, {-5, 385}, {18, 290}, {-12, 175}, {8, 370}, {-18, 270}, {12, 345}, {0, 195}}};
  return targets[std::min<std::size_t>(hole, 8)];
}

std::vector<std::string> practice_player_names(std::span<const PlayerSetup> players, std::size_t n) {
  std::vector<std::string> out;
  for (const auto& p : players) {
    if (out.size() >= n) break;
    const auto t = common::trim(p.name);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

}  // namespace quorvane::practice
