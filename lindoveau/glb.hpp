// The terrain as one triangle mesh in a binary glTF 2.0 file: positions,
// normals and texture coordinates of a (possibly decimated) height grid,
// with the orthophoto as its texture when one is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/grid.hpp"

namespace lindoveau::glb {

struct GlbMesh {
  std::string bytes;  // the whole file
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
};

// Vertex spacing in grid cells: ceil(max(cols, rows) / max_side), at least 1.
std::uint64_t decimation_step(std::uint64_t cols, std::uint64_t rows, std::uint64_t max_side);

// Pads `buffer` with zero bytes to a multiple of 4, appends `bytes` and a
// buffer view for them; returns the view's index.
std::uint64_t add_view(json::Array& views, std::string& buffer, std::span<const std::uint8_t> bytes, bool has_target,
                       std::uint32_t target);

// The file in memory. Heights are measured from `z_ref`; `texture` is JPEG.
Result<GlbMesh> write_glb(const raster::FloatGrid& grid, double z_ref, const std::optional<std::string>& texture,
                          std::uint64_t max_mesh_side);

}  // namespace lindoveau::glb
