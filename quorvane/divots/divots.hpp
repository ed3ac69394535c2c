// Divots: the scar left just ahead of the strike point after an iron, hybrid
// or wedge shot played off grass. `divot_transform` decides whether a
// finished shot leaves one and where; the systems place it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/impacts/particles.hpp"

namespace quorvane::divots {

// The divot rectangle: facing up, 0.10 m along x, 0.28 m along z.
impacts::MeshData make_divot_mesh();
// sRGB (0.4, 0.3, 0.19), alpha 0.8 blended, roughness 1, back faces culled.
impacts::MaterialSpec divot_material();

// What a finished shot tells about itself here.
struct DivotShot {
  bool putt = false;
  std::uint8_t club = 0;  // ClubCode index
  Point2d start;          // course x, y
  Point2d rest;
};

// The divot's transform for a finished shot, or none when the shot leaves no
// divot (a putt, a club other than irons, hybrids and wedges, the practice
// range, a start off the grid or off rough/fairway/tee/range, or a shot
// shorter than 5 m).
std::optional<engine::Transform> divot_transform(const Course& course, const Origin& origin, const DivotShot& shot);

inline constexpr std::size_t max_divots = 80;

// Component of a divot entity.
struct Divot {
  std::uint64_t seq = 0;
};

}  // namespace quorvane::divots
