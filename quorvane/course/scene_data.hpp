// Course data prepared for the scene, the vegetation and the minimap: hole
// path segments, lake beds, planted-tree records, the terrain colour grid and
// the stretches of a line that cross a polygon.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/course/image.hpp"
#include "vask/point.hpp"
#include "vask/vegetation.hpp"

namespace quorvane::inline course {

// Maps scene coordinates (x east, y up, z south) to course coordinates:
// course east = scene x + x, course north = y - scene z, scene height =
// course height - z.
struct Origin {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// One tree handed to the vegetation's planting.
struct PlantedTree {
  std::uint64_t seed = 0;
  float x = 0.0f;  // scene position of the tree's foot
  float y = 0.0f;
  float z = 0.0f;
  float height = 0.0f;
  float crown_radius = 0.0f;
  std::uint8_t tree_class = 2;  // 2: a tree of the course's vegetation file
  std::uint8_t near = 1;
  friend bool operator==(const PlantedTree&, const PlantedTree&) = default;
};

// Terrain colours over the course: linear RGB per 8 m texel, row-major from
// the north-west corner.
struct TerrainColourGrid {
  std::vector<std::array<float, 3>> texels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double west = 0.0;
  double north = 0.0;
  double texel_size = 8.0;
};

struct Segment2 {
  vask::Point2 from;
  vask::Point2 to;
  friend bool operator==(const Segment2&, const Segment2&) = default;
};

// The pairs of consecutive path points more than 1 m apart, in order.
std::vector<Segment2> path_segments(std::span<const vask::Point2> path);
std::vector<Segment2> path_segments(std::span<const vask::Point3> path);

// Terrain heights with lake beds carved under the water: a vertex in water
// gets min(height, level - min(0.08 + 0.16 * shore distance, 1.8)).
std::vector<float> carve_lake_beds(std::span<const float> heights,
                                   std::span<const std::uint8_t> in_water,
                                   std::span<const float> water_level,
                                   std::span<const float> shore_distance);

// The height-grid values at the given cell indices.
std::vector<float> cell_heights(const Course& course, std::span<const std::size_t> indices);

// One planted-tree record per course tree, in order.
std::vector<PlantedTree> placement_instances(std::span<const vask::TreeInstance> trees,
                                             const Origin& origin);

// sRGB bytes of an RGBA8 image to linear RGB, alpha dropped.
std::vector<std::array<float, 3>> linear_rgb_of_rgba8(std::span<const std::uint8_t> rgba);

// The course's colour image resampled to 8 m texels over the course grid.
TerrainColourGrid colour_grid(const RgbaImage& image, const Course& course);

// Distances along the segment of the first and last 0.5 m samples inside
// the polygon; nothing for a polygon of fewer than 3 points, a segment
// shorter than 1 m, or no sample inside.
std::optional<std::pair<double, double>> segment_surfaces(vask::Point2 from, vask::Point2 to,
                                                          const std::vector<vask::Point2>& polygon);

}  // namespace quorvane::course
