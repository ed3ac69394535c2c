/*
 * Turns a distance into a drawing decision, either a hard switch or a dither level in sixteenths.
 */
#include "engine/gfx/visibility_range.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

bool in_visibility_range(const VisibilityRange& r, float distance) {
  const float near_switch = 0.5f * (r.start + r.start_end);
  const float far_switch = 0.5f * (r.end + r.end_end);
  // Half-open, so of two ranges sharing a margin of 90 to 110, just the farther one draws at
  // exactly 100.
  return distance >= near_switch && distance < far_switch;
}

std::optional<std::int32_t> visibility_range_dither(const VisibilityRange& r, float d) {
  // Written negated so that a NaN distance is not drawn.
  if (!(d >= r.start) || d >= r.end_end) return std::nullopt;
  auto level = [](float t) { return static_cast<std::int32_t>(std::nearbyint(std::clamp(t, 0.0f, 1.0f) * 16.0f)); };
  if (d < r.start_end) return -16 + level((d - r.start) / (r.start_end - r.start));
  if (d >= r.end) {
    const std::int32_t out = level((d - r.end) / std::max(r.end_end - r.end, 1e-6f));
    if (out >= 16) return std::nullopt;
    return out;
  }
  return 0;
}

}  // namespace engine
