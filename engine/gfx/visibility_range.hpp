#pragma once
// Per-entity drawing switches read by the render plugin: a distance range
// (levels of detail: a tree's full mesh near, its impostor far), and
// markers that keep a mesh out of the shadow map or out of view-frustum
// culling.

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>

namespace engine {

// Drawn while the distance from the level-of-detail view position (the
// first camera's) to the entity's origin lies in the range. Each end has a
// fade margin (start..start_end, end..end_end) over which the item is
// dithered in or out, so two ranges that share a margin cross-fade.
// `in_visibility_range` is the hard switch at the middle of each margin
// (shadows and CPU-side decisions use it).
struct VisibilityRange {
  float start = 0.0f, start_end = 0.0f;
  float end = 1.0e30f, end_end = 1.0e30f;
};

bool in_visibility_range(const VisibilityRange& range, float distance);

// The item's distance fade as a dither level: none when it is not drawn at
// this distance; 0 inside the range; −16 + 16·t over the start margin (t
// from 0 to 1, fading in), 16·t over the end margin (fading out), rounded
// half to even.
std::optional<std::int32_t> visibility_range_dither(const VisibilityRange& range, float distance);

// The mesh casts no shadow.
struct NotShadowCaster {};

// Drawn even when its bounds look outside the view (its vertex stage moves
// the vertices away from the stored positions).
struct NoFrustumCulling {};

}  // namespace engine
