// Helpers of the bunker digging in the terrain shaping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lindoveau::shaping {

// The finite heights of the listed cells, in list order.
std::vector<float> finite_heights_at(std::span<const std::size_t> cells, std::span<const float> heights);

// The window of a bunker's distance field: its bounding box of cells
// widened by one cell on every side.
struct FieldWindow {
  std::uint64_t first_col = 0;
  std::uint64_t first_row = 0;
  std::uint64_t cols = 0;
};

// Per cell (index r * grid_cols + c), max(D - 0.5, 0) * cell_size where D is
// the cell's entry in the field, at window position (c - first_col + 1,
// r - first_row + 1).
std::vector<double> edge_distances(std::span<const std::size_t> cells, std::uint64_t grid_cols,
                                   const FieldWindow& window, std::span<const double> field, double cell_size);

}  // namespace lindoveau::shaping
