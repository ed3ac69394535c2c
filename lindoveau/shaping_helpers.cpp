/*
 * Gathers what digging a bunker needs from flat row-major cell indices: the known heights at those
 * cells, and how far each cell lies inside the bunker's edge.
 */
#include "lindoveau/shaping_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "lindoveau/invariant.hpp"

namespace lindoveau::shaping {

std::vector<float> finite_heights_at(std::span<const std::size_t> cells, std::span<const float> heights) {
  std::vector<float> out;
  out.reserve(cells.size());
  for (std::size_t i : cells) {
    LINDOVEAU_ENSURE(i < heights.size(), "cellule hors de la grille");
    if (std::isfinite(heights[i])) out.push_back(heights[i]);
  }
  return out;
}

std::vector<double> edge_distances(std::span<const std::size_t> cells, std::uint64_t grid_cols,
                                   const FieldWindow& window, std::span<const double> field, double cell_size) {
  std::vector<double> out;
  out.reserve(cells.size());
  for (std::size_t i : cells) {
    const std::uint64_t c = i % grid_cols;
    const std::uint64_t r = i / grid_cols;
    // The subtraction may wrap below zero and the + 1 brings it back, so the check below tests c +
    // 1, not wc. With 10 columns and a window starting at column 3, row 2, 4 wide, cell 23 reads
    // field[5]; an entry of 1 gives half a cell.
    const std::uint64_t wc = c - window.first_col + 1;
    const std::uint64_t wr = r - window.first_row + 1;
    const std::uint64_t at = wr * window.cols + wc;
    LINDOVEAU_ENSURE(c + 1 >= window.first_col && r + 1 >= window.first_row && wc < window.cols && at < field.size(),
                     "cellule hors du champ de distance");
    out.push_back(std::max(field[at] - 0.5, 0.0) * cell_size);
  }
  return out;
}

}  // namespace lindoveau::shaping
