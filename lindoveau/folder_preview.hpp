// The preview picture of a course folder that is already written (a course
// shaped by hand, an older build): its surface map, holes, trees, boundary
// and points of interest read back and drawn as a build draws them.
#pragma once

#include <filesystem>
#include <string>

#include "lindoveau/error.hpp"
#include "lindoveau/grid.hpp"
#include "vask/terrain.hpp"

namespace lindoveau::preview {

// The 8-bit surface map `file` on the grid `terrain` describes; an error
// when it cannot be read or its size is not the grid's.
Result<raster::ByteGrid> read_surface_map(const std::filesystem::path& file, const vask::Terrain& terrain);

// PNG bytes of the folder's preview; an error when its package, surface map
// or vegetation file cannot be read.
Result<std::string> folder_preview_png(const std::filesystem::path& folder);

}  // namespace lindoveau::preview
