/*
 * Builds the flyover line of the current hole by choosing its course points, shifting them into
 * scene axes and deriving the duration from the summed length of the segments.
 */
#include "quorvane/rules/path.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::inline rules {

FlyoverPath current_hole_path(std::span<const vask::Hole> course_holes, const RoundRes& round,
                              const std::array<double, 3>& origin) {
  QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
  const HoleSetup& hole = round.holes[round.hole];

  std::vector<Point3> line;
  const auto found = std::find_if(course_holes.begin(), course_holes.end(),
                                  [&](const vask::Hole& h) { return h.number == hole.number; });
  if (found != course_holes.end() && found->path.size() >= 2) {
    for (const auto& p : found->path) line.push_back({p.x, p.y, p.z});
  } else {
    line = {hole.tee, hole.pin};
  }
  // Both branches leave at least two points, so this replaces the end of the line and keeps its
  // start.
  line.back() = hole.pin;

  FlyoverPath out;
  double length = 0.0;
  for (const auto& p : line) {
    // Height becomes scene y and course y is negated into z: with a zero origin, (10, 200, 5)
    // becomes (10, 5, -200).
    const std::array<float, 3> s = {static_cast<float>(p[0] - origin[0]), static_cast<float>(p[2] - origin[2]),
                                    static_cast<float>(-(p[1] - origin[1]))};
    if (!out.points.empty()) {
      const auto& q = out.points.back();
      const double dx = s[0] - q[0], dy = s[1] - q[1], dz = s[2] - q[2];
      length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    out.points.push_back(s);
  }
  if (std::isnan(length)) length = 0.0;
  out.elapsed = 0.0f;
  // A 360 m line lasts 360 / 90 + 3 = 7 seconds; a NaN length, set to 0 above, gets the minimum of
  // 4.
  out.duration = static_cast<float>(std::clamp(length / 90.0 + 3.0, 4.0, 9.0));
  return out;
}

}  // namespace quorvane::rules
