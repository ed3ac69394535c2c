// The practice page's set-up (re-based to the user's unit system) and the
// geometry that lays the built-in range out for a station: start, target,
// green and start-lie disc; plus the Operation 36 start on a real course.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

// Re-bases the set-up to metres (`metric`) or yards when it was last based
// on the other system or never: every mode's distances take that system's
// defaults; the page, Operation 36 choices, custom tests and records stay.
void apply_units(PracticeSetup& setup, bool metric);

// One shape painted on the range's surface grid.
enum class ShapeKind : std::uint8_t { Disc = 0, Green = 1, Corridor = 2 };
struct CanvasShape {
  ShapeKind kind = ShapeKind::Disc;
  std::uint8_t surface = 0;  // surface code of a Disc
  double size = 0.0;         // radius, or a corridor's half-width
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const CanvasShape&, const CanvasShape&) = default;
};

struct StationLayout {
  std::vector<CanvasShape> shapes;
  std::array<double, 2> start{};
  std::array<double, 2> target{};
};

inline constexpr double range_depth_m = 395.0;

// The layout of a station `distance` metres out with a lateral offset
// (+ east) and a start lie.
StationLayout station_layout(double distance, double lateral, StationLie lie);

// The green of a target seen from a start: centre 2 m beyond the target.
CanvasShape green_for(std::array<double, 2> start, std::array<double, 2> target);

// The point `distance` metres back along the line (its last point replaced
// by `end`) from `end`; the line's first point when the line is shorter.
std::array<double, 2> point_back_along(std::span<const std::array<double, 2>> line, std::array<double, 2> end,
                                       double distance);

// The start of an Operation 36 hole on a real course: the tee, or the point
// `level_distance` metres back from the pin along the play line when that is
// closer than the tee, moved toward the pin out of water. (x, y, height).
std::array<double, 3> op36_course_start(const Course& course, std::array<double, 2> tee, std::array<double, 2> pin,
                                        std::span<const std::array<double, 2>> path,
                                        std::optional<double> level_distance);

// The nine Operation 36 targets of the built-in range (hole index capped at 8).
std::array<double, 2> op36_range_target(std::size_t hole);

// The names of the game set-up's players, trimmed, empty ones dropped, at
// most `n` (may be empty).
std::vector<std::string> practice_player_names(std::span<const PlayerSetup> players, std::size_t n);

}  // namespace quorvane::practice
