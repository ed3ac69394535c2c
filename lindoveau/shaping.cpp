/*
 * Reshapes terrain heights under water and bunkers, using a surface grid of the same size to say
 * which cells belong to what. Each connected patch is collected as a list of cells, and its shore,
 * the cells just outside it, supplies the reference heights. Wide water is flattened to one level,
 * narrow water is lowered piece by piece, and bunkers that are not already sunken are dug with
 * sloping sides. Heights change in place, while the surface grid is only read.
 */
#include "lindoveau/shaping.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <unordered_set>

#include "common/rounding.hpp"
#include "lindoveau/invariant.hpp"
#include "lindoveau/shaping_helpers.hpp"

namespace lindoveau::shaping {
namespace {

// An empty span would give 0 / 0, so callers check for that first.
double mean(std::span<const float> values) {
  double sum = 0.0;
  for (float v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// One grid-sized mask serves all patches in turn. Each patch must be cleared after use, or its
// cells would be missing from the next one's shore; clearing by cell list avoids wiping the whole
// grid.
struct Mask {
  std::vector<std::uint8_t> bits;
  void set(std::span<const std::size_t> cells, std::uint8_t v) {
    for (std::size_t i : cells) bits[i] = v;
  }
};

// Sets each cell 0.1 below the lowest finite shore height in a square window reaching at least 6 m
// each way, so the water follows the fall of its banks. A 4 m cell size gives a reach of ceil(6 /
// 4) = 2 cells.
void lower_watercourse(raster::FloatGrid& heights, std::span<const std::size_t> cells,
                       std::span<const std::size_t> shore) {
  const auto& s = heights.spec;
  const std::int64_t w = static_cast<std::int64_t>(std::ceil(6.0 / s.cell_size));
  const std::int64_t cols = static_cast<std::int64_t>(s.width);
  const std::int64_t rows = static_cast<std::int64_t>(s.height);
  const std::unordered_set<std::size_t> shore_set(shore.begin(), shore.end());
  std::vector<float> updated(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::size_t i = cells[k];
    const std::int64_t r = static_cast<std::int64_t>(i) / cols;
    const std::int64_t c = static_cast<std::int64_t>(i) % cols;
    std::optional<float> lowest;
    for (std::int64_t rr = std::max<std::int64_t>(0, r - w); rr <= std::min(rows - 1, r + w); ++rr) {
      for (std::int64_t cc = std::max<std::int64_t>(0, c - w); cc <= std::min(cols - 1, c + w); ++cc) {
        const std::size_t j = static_cast<std::size_t>(rr * cols + cc);
        if (!shore_set.contains(j)) continue;
        const float h = heights.values[j];
        if (std::isfinite(h) && (!lowest || h < *lowest)) lowest = h;
      }
    }
    const float current = heights.values[i];
    // With no finite shore height in reach, the cell keeps its value, even NaN.
    if (!lowest) {
      updated[k] = current;
    } else {
      const float target = static_cast<float>(static_cast<double>(*lowest) - 0.1);
      // Never raises a finite cell: with a lowest bank of 10.0, a cell at 10.3 drops to 9.9 and
      // one at 9.5 stays. A NaN cell is filled with the target.
      updated[k] = std::isfinite(current) ? std::min(target, current) : target;
    }
  }
  for (std::size_t k = 0; k < cells.size(); ++k) heights.values[cells[k]] = updated[k];
}

// Lowers each cell by an amount that grows with its distance from the patch edge, found by a
// two-pass distance transform. The cells must not be empty, since the bounding box comes from
// them, and the mask must mark this patch alone.
void dig(raster::FloatGrid& heights, std::span<const std::size_t> cells, std::span<const std::uint8_t> mask) {
  const auto& s = heights.spec;
  const std::uint64_t cols = s.width;
  std::uint64_t min_c = cols, min_r = s.height, max_c = 0, max_r = 0;
  for (std::size_t i : cells) {
    min_c = std::min<std::uint64_t>(min_c, i % cols);
    max_c = std::max<std::uint64_t>(max_c, i % cols);
    min_r = std::min<std::uint64_t>(min_r, i / cols);
    max_r = std::max<std::uint64_t>(max_r, i / cols);
  }
  // The box gets one extra cell on every side, so the patch is always ringed by zeros to measure
  // from. Ring cells beyond the grid also stay zero, which makes the grid border count as an edge.
  const std::int64_t fw = static_cast<std::int64_t>(max_c - min_c + 3);
  const std::int64_t fh = static_cast<std::int64_t>(max_r - min_r + 3);
  std::vector<double> field(static_cast<std::size_t>(fw * fh), 0.0);
  for (std::int64_t fr = 0; fr < fh; ++fr) {
    for (std::int64_t fc = 0; fc < fw; ++fc) {
      const std::int64_t gc = static_cast<std::int64_t>(min_c) + fc - 1;
      const std::int64_t gr = static_cast<std::int64_t>(min_r) + fr - 1;
      if (gc < 0 || gr < 0 || gc >= static_cast<std::int64_t>(cols) || gr >= static_cast<std::int64_t>(s.height)) continue;
      if (mask[static_cast<std::size_t>(gr) * cols + static_cast<std::size_t>(gc)]) {
        field[static_cast<std::size_t>(fr * fw + fc)] = 1e9;
      }
    }
  }
  const double diag = std::numbers::sqrt2;
  auto at = [&](std::int64_t fr, std::int64_t fc) -> double& { return field[static_cast<std::size_t>(fr * fw + fc)]; };
  auto relax = [&](std::int64_t fr, std::int64_t fc, std::int64_t dr, std::int64_t dc, double cost) {
    const std::int64_t nr = fr + dr, nc = fc + dc;
    if (nr < 0 || nc < 0 || nr >= fh || nc >= fw) return;
    at(fr, fc) = std::min(at(fr, fc), at(nr, nc) + cost);
  };
  // The first pass carries distances from the left and from above, the second from the right and
  // from below. Both are needed, and each must scan in its own direction so that the neighbours it
  // reads are already updated.
  for (std::int64_t fr = 0; fr < fh; ++fr) {
    for (std::int64_t fc = 0; fc < fw; ++fc) {
      if (at(fr, fc) == 0.0) continue;
      relax(fr, fc, 0, -1, 1.0);
      relax(fr, fc, -1, 0, 1.0);
      relax(fr, fc, -1, -1, diag);
      relax(fr, fc, -1, 1, diag);
    }
  }
  for (std::int64_t fr = fh - 1; fr >= 0; --fr) {
    for (std::int64_t fc = fw - 1; fc >= 0; --fc) {
      if (at(fr, fc) == 0.0) continue;
      relax(fr, fc, 0, 1, 1.0);
      relax(fr, fc, 1, 0, 1.0);
      relax(fr, fc, 1, -1, diag);
      relax(fr, fc, 1, 1, diag);
    }
  }
  // The field counts in cells and starts at the box corner, so the window and the cell size are
  // passed with it.
  const std::vector<double> d =
      edge_distances(cells, cols, FieldWindow{min_c, min_r, static_cast<std::uint64_t>(fw)}, field, s.cell_size);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // A smooth step from 0 at the edge to the full 0.25 at a distance of 1.5. Halfway, at 0.75, t
    // = 0.5 and the drop is 0.25 * 0.25 * 2 = 0.125.
    const double t = std::clamp(d[k] / 1.5, 0.0, 1.0);
    const double drop = 0.25 * t * t * (3.0 - 2.0 * t);
    float& h = heights.values[cells[k]];
    h = static_cast<float>(static_cast<double>(h) - drop);
  }
}

}  // namespace

// Flood fill in which diagonal contact also joins cells. Patches come out in the row-by-row order
// of their first cell.
std::vector<std::vector<std::size_t>> components(const raster::ByteGrid& surface, std::uint8_t code) {
  const std::int64_t cols = static_cast<std::int64_t>(surface.spec.width);
  const std::int64_t rows = static_cast<std::int64_t>(surface.spec.height);
  std::vector<std::uint8_t> visited(surface.values.size(), 0);
  std::vector<std::vector<std::size_t>> out;
  std::deque<std::size_t> queue;
  for (std::size_t start = 0; start < surface.values.size(); ++start) {
    if (surface.values[start] != code || visited[start]) continue;
    std::vector<std::size_t> comp;
    visited[start] = 1;
    queue.push_back(start);
    while (!queue.empty()) {
      const std::size_t i = queue.front();
      queue.pop_front();
      comp.push_back(i);
      const std::int64_t r = static_cast<std::int64_t>(i) / cols;
      const std::int64_t c = static_cast<std::int64_t>(i) % cols;
      for (std::int64_t dr = -1; dr <= 1; ++dr) {
        for (std::int64_t dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const std::int64_t nr = r + dr, nc = c + dc;
          if (nr < 0 || nc < 0 || nr >= rows || nc >= cols) continue;
          const std::size_t j = static_cast<std::size_t>(nr * cols + nc);
          if (surface.values[j] != code || visited[j]) continue;
          // Marked when queued rather than when taken out, so no cell enters the queue twice.
          visited[j] = 1;
          queue.push_back(j);
        }
      }
    }
    out.push_back(std::move(comp));
  }
  return out;
}

// The mask must already hold these cells, otherwise they would be reported as their own shore.
// Each shore cell appears once, in the order found.
std::vector<std::size_t> shore_cells(std::span<const std::size_t> cells, std::span<const std::uint8_t> mask,
                                     std::uint64_t width, std::uint64_t height) {
  std::vector<std::size_t> shore;
  std::unordered_set<std::size_t> seen;
  auto add = [&](std::size_t j) {
    if (!mask[j] && seen.insert(j).second) shore.push_back(j);
  };
  for (std::size_t i : cells) raster::for_each_neighbour(i, width, height, add);
  return shore;
}

std::vector<ShapedWater> shape_terrain(raster::FloatGrid& heights, const raster::ByteGrid& surface) {
  LINDOVEAU_ENSURE(heights.values.size() == surface.values.size(), "grilles de même taille");
  const auto& s = surface.spec;
  std::vector<ShapedWater> out;
  Mask mask{std::vector<std::uint8_t>(surface.values.size(), 0)};
  for (auto& comp : components(surface, 6)) {
    mask.set(comp, 1);
    const std::vector<std::size_t> shore = shore_cells(comp, mask.bits, s.width, s.height);
    // Cleared here, before the branches, because one of them leaves the iteration early.
    mask.set(comp, 0);
    const double n = static_cast<double>(comp.size());
    // Twice the area over the shore length estimates the width of a long strip. At 1 m cells, 800
    // cells with 160 on the shore give 10 m, enough for a flat level; below 8 m the patch is
    // treated as a watercourse.
    if (shore.size() > 2 && (2.0 * n / static_cast<double>(shore.size())) * s.cell_size >= 8.0) {
      std::vector<float> banks = finite_heights_at(shore, heights.values);
      // Without a finite bank height there is no level to derive, so the patch is left unshaped
      // and unreported.
      if (banks.empty()) continue;
      std::sort(banks.begin(), banks.end());
      // Takes the height a tenth of the way up the sorted banks, so a few unusually low cells do
      // not set the level. With 21 banks the index is 20 * 0.1 = 2.
      const double index = common::round_half_away(static_cast<double>(banks.size() - 1) * 0.1);
      const double level = static_cast<double>(banks[static_cast<std::size_t>(index)]) - 0.1;
      for (std::size_t i : comp) heights.values[i] = static_cast<float>(level);
      out.push_back({level, std::move(comp)});
    } else if (!shore.empty()) {
      lower_watercourse(heights, comp, shore);
      // The empty level tells the caller that this water has no single height.
      out.push_back({std::nullopt, std::move(comp)});
    }
  }
  return out;
}

// Returns how many patches were dug; those of three cells or fewer are passed over.
std::uint64_t dig_bunkers(raster::FloatGrid& heights, const raster::ByteGrid& surface) {
  LINDOVEAU_ENSURE(heights.values.size() == surface.values.size(), "grilles de même taille");
  const auto& s = surface.spec;
  std::uint64_t dug = 0;
  Mask mask{std::vector<std::uint8_t>(surface.values.size(), 0)};
  for (const auto& comp : components(surface, 5)) {
    if (comp.size() <= 3) continue;
    mask.set(comp, 1);
    const std::vector<std::size_t> shore = shore_cells(comp, mask.bits, s.width, s.height);
    const std::vector<float> inside = finite_heights_at(comp, heights.values);
    const std::vector<float> around = finite_heights_at(shore, heights.values);
    // Digs only where the inside is not already about 0.15 lower than its surroundings. Means of
    // 20.00 around and 19.90 inside lead to digging; 19.80 inside is left alone. Both lists must
    // hold a finite height for the means to exist.
    if (!inside.empty() && !around.empty() && mean(around) - mean(inside) < 0.15) {
      dig(heights, comp, mask.bits);
      ++dug;
    }
    // The mask has to stay set until here, because the digging reads it as well as the shore
    // search.
    mask.set(comp, 0);
  }
  return dug;
}

}  // namespace lindoveau::shaping
