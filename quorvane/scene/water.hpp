// Water bodies of the course: the connected water cells of the surface grid,
// each with its level, the lake bed dug under it and its surface mesh.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/mesh.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::scene::water {

// Heights of height-grid cells by index (a course data helper).
using course::cell_heights;

struct WaterBody {
  std::uint32_t flat = 0;  // 1 when one level holds everywhere
  float level = 0.0f;      // 10th percentile of the shore heights minus 3 cm
  std::uint64_t min_column = 0;
  std::uint64_t min_row = 0;
  std::uint64_t max_column = 0;
  std::uint64_t max_row = 0;
};

struct WaterBodies {
  std::vector<WaterBody> bodies;
  std::vector<std::int32_t> label;        // 0 none, k: body k - 1
  std::vector<float> level;               // NaN where none
  std::vector<float> shore_distance;      // metres along the body, 0 where unset
};

// Finds the bodies of water cells (code 6); components under 6 cells are
// left out.
WaterBodies find_bodies(const Course& course);

// One smoothing pass over a grid with missing values (NaN): each present
// value becomes the mean of the present values within 6 cells along rows
// (`along_rows`) or columns.
void smooth_levels(std::vector<float>& grid, std::uint64_t width, std::uint64_t height,
                   bool along_rows);

// The water bed of one cell: the height lowered under a body's level.
float bed_height(const WaterBodies& bodies, std::span<const float> heights, std::size_t cell);

// The bed height of every cell.
std::vector<float> collect_bed_heights(std::span<const float> heights, const WaterBodies& bodies);

// max(1, the integer nearest to 1 m / cell size, halves up).
std::uint64_t mesh_step(double cell_size);

// The surface mesh of body `index` with a quad every `step` cells; empty
// (no indices) when the body has no water quad.
engine::Mesh body_mesh(const Course& course, const Origin& origin, const WaterBodies& bodies,
                       std::span<const float> beds, std::size_t index, std::uint64_t step);

// The surface meshes of every body that has water quads, in body order.
std::vector<engine::Mesh> surface_meshes(const Course& course, const Origin& origin,
                                         const WaterBodies& bodies, std::uint64_t step);

// The water material's high-quality flag for a graphics level (0 Low ... 3 Ultra).
inline bool high_quality(std::uint8_t quality) { return quality >= 2; }

}  // namespace quorvane::scene::water
