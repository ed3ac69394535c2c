// The terrain of a course scene on the CPU: its material images, the
// bed heights (lowered under water), the square mesh chunks and the
// parameters the terrain material is created with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/gfx/mesh.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/terrain_edges.hpp"
#include "quorvane/scene/terrain_images.hpp"
#include "quorvane/scene/texture.hpp"
#include "quorvane/scene/water.hpp"

namespace quorvane::scene::terrain {

// Vertex step in cells: max(1, round(1 / c)), halves away from zero.
std::uint64_t vertex_step(double cell_size);
// Chunk side in cells: 128 vertex steps.
inline std::uint64_t chunk_side(std::uint64_t step) { return 128 * step; }

// First grid row and column of a chunk, with its quads down and across.
struct ChunkSpan {
  std::uint64_t row0 = 0;
  std::uint64_t col0 = 0;
  std::uint64_t quads_down = 0;
  std::uint64_t quads_across = 0;
};

// The chunks of a W x H grid, north to south, west to east within a row.
std::vector<ChunkSpan> chunk_spans(std::uint64_t width, std::uint64_t height, std::uint64_t step);

// One chunk's mesh: positions, unit normals, course-wide uvs, u32 indices.
engine::Mesh chunk_mesh(const Course& course, const Origin& origin, std::span<const float> beds,
                        const ChunkSpan& span, std::uint64_t step);

// Every chunk's mesh in chunk order.
std::vector<engine::Mesh> terrain_chunks(const Course& course, const Origin& origin,
                                         std::span<const float> beds);

// Detail strength from the value of the debug switch: 0 when it holds the
// word "nodetail", 1 otherwise (absent or not valid UTF-8 included).
float detail_strength(std::optional<std::string_view> debug_value);

// The uniform values of the terrain material set by the build.
struct TerrainParams {
  std::array<float, 4> grid{};    // W, H, cell size, detail strength
  std::array<float, 4> fade{};    // 40, 250, 900, orthophoto flag
  std::array<float, 4> tex{};     // filled when photo layers exist
  std::array<std::array<float, 4>, 8> layers{};
};

// Everything the terrain command and the other scene builders get.
struct TerrainBuild {
  TerrainColourMap colour_map;
  std::vector<float> bed_heights;
  // The lake beds as dug, before the shore cells are raised: the water
  // shader's depth and colour come from these, so the shallows do not
  // pale over the raised shore.
  std::vector<float> water_beds;
  Texture base;
  Texture surface;
  Texture mow;
  Texture detail;
  Texture underlay;  // surface codes under every surface drawn from masks
  Texture edges;     // outline masks of bunkers, paths, greens, fringes
  Texture fields;    // outline masks of fairways, tees, woods
  Texture water_mask;
  std::vector<engine::Mesh> chunks;
  TerrainParams params;
  bool hex_tiling = true;
};

// Builds the terrain of a course. `quality` is the graphics level in force
// (0 Low ... 3 Ultra) and `debug_value` the value of QUORVANE_DEBUG.
TerrainBuild build_terrain(const Course& course, const Origin& origin,
                           const water::WaterBodies& bodies, std::uint8_t quality,
                           std::optional<std::string_view> debug_value,
                           const OrthoDecoder& decoder = decode_ortho);

}  // namespace quorvane::scene::terrain
