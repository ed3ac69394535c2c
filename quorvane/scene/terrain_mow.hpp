// Mowing directions of the terrain: each mown patch (fairway, green, tee)
// takes the play direction of the hole whose line its cells are nearest,
// stored as a doubled angle so that a line and its reverse encode alike.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::terrain {

// 1 fairway and driving range, 2 green, 3 tee, 0 not mown.
std::uint8_t mowing_class(std::uint8_t code);

// The play segments of every hole, in package order (empty for a hole
// without a usable line). A hole with fewer than 2 path points is played
// from its first tee to its green's centroid.
std::vector<std::vector<Segment2>> hole_segments(const Course& course);

// Doubled-angle direction (cos 2θ, sin 2θ) of a segment's heading in the
// scene's x-z plane.
std::array<double, 2> doubled_angle(const Segment2& segment);

// 1 / max(4, d²)^4 for the distance d from (px, py) to the segment.
double segment_weight(const Segment2& segment, double px, double py);

inline constexpr std::uint32_t no_region = 0xFFFFFFFFu;

struct MowRegion {
  bool has_segment = false;
  Segment2 segment;
};

struct MowRegions {
  std::vector<std::uint32_t> cell_region;  // per cell, no_region when unlabelled
  std::vector<MowRegion> regions;          // by region id
  std::vector<std::uint32_t> votes_cast;   // per region, for diagnostics and tests
};

// Labels the 4-connected mown regions and chooses each one's segment by a
// vote of every 7th cell.
MowRegions mow_regions(const Course& course, const std::vector<std::vector<Segment2>>& holes);

// Texels of 2 m over the grid: w2 = max(1, ceil(W * c / 2)), likewise h2.
std::array<std::uint32_t, 2> mow_size(const Course& course);

// The RGBA8 linear mowing-direction image, one level.
Texture mow_image(const Course& course);

}  // namespace quorvane::scene::terrain
