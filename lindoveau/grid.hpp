// The generator's square-cell rasters over the local frame: their geometry
// (GridSpec), float grids (NaN = no data) and byte grids (surface codes or
// bit masks), row-major from the north-west corner.
#pragma once

#include <cstdint>
#include <vector>

namespace lindoveau::raster {

struct GridSpec {
  std::uint64_t width = 0;   // columns, west to east
  std::uint64_t height = 0;  // rows, north to south
  double cell_size = 1.0;    // metres
  double min_x = 0.0;        // west edge
  double max_y = 0.0;        // north edge
  friend bool operator==(const GridSpec&, const GridSpec&) = default;
};

struct FloatGrid {
  std::vector<float> values;  // cell (c, r) at r * width + c
  GridSpec spec;
};

struct ByteGrid {
  std::vector<std::uint8_t> values;
  GridSpec spec;
};

// Calls visit(j) for each cell j west, east, north and south of cell i, in
// that order, that lies inside a grid of width × height cells.
template <class Visit>
void for_each_neighbour(std::uint64_t i, std::uint64_t width, std::uint64_t height, Visit&& visit) {
  const std::uint64_t r = i / width;
  const std::uint64_t c = i % width;
  if (c > 0) visit(i - 1);
  if (c + 1 < width) visit(i + 1);
  if (r > 0) visit(i - width);
  if (r + 1 < height) visit(i + width);
}

}  // namespace lindoveau::raster
