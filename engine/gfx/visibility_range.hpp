#pragma once
// Per-entity drawing switches read by the render plugin: a distance range
// (levels of detail: a tree's full mesh near, its impostor far), and
// markers that keep a mesh out of the shadow map or out of view-frustum
// culling.

#include <glm/glm.hpp>

namespace engine {

// Drawn while the distance from the level-of-detail view position (the
// first camera's) to the entity's origin lies in the range. Each end has a
// fade margin (start..start_end, end..end_end); the switch happens at the
// middle of each margin, so two ranges that share a margin hand over
// without a gap or an overlap.
struct VisibilityRange {
  float start = 0.0f, start_end = 0.0f;
  float end = 1.0e30f, end_end = 1.0e30f;
};

bool in_visibility_range(const VisibilityRange& range, float distance);

// The mesh casts no shadow.
struct NotShadowCaster {};

// Drawn even when its bounds look outside the view (its vertex stage moves
// the vertices away from the stored positions).
struct NoFrustumCulling {};

}  // namespace engine
