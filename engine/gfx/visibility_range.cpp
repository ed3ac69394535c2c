#include "engine/gfx/visibility_range.hpp"

namespace engine {

bool in_visibility_range(const VisibilityRange& r, float distance) {
  const float near_switch = 0.5f * (r.start + r.start_end);
  const float far_switch = 0.5f * (r.end + r.end_end);
  return distance >= near_switch && distance < far_switch;
}

}  // namespace engine
