// The line of the current hole for the hole flyover and travel, in scene
// coordinates.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "quorvane/rules/round.hpp"
#include "vask/holes.hpp"

namespace quorvane::inline rules {

// A flyover over the hole: scene points (x east, y up, z south), the elapsed
// time and the duration in seconds.
struct FlyoverPath {
  std::vector<std::array<float, 3>> points;
  float elapsed = 0.0f;
  float duration = 4.0f;
  friend bool operator==(const FlyoverPath&, const FlyoverPath&) = default;
};

// The current hole's path: the course hole with the same number when it has a
// path of at least two points, else the hole's tee and pin; the last point is
// always the pin. `origin` is the course point at the scene's origin. The
// flyover lasts L / 90 + 3 seconds for a line of L metres, between 4 and 9.
FlyoverPath current_hole_path(std::span<const vask::Hole> course_holes, const RoundRes& round,
                              const std::array<double, 3>& origin);

}  // namespace quorvane::rules
