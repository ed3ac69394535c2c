// Tree queries of the course through the 10 m tree index.
#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/data.hpp"

namespace quorvane::inline course {
namespace {

// Metres, the same for each tree whatever its height.
constexpr double trunk_radius = 0.22;
// A segment whose bounding box covers more cells than this reports no hit. With 10 m cells, x from
// 0 to 700 at constant y spans cells 0 to 70, which is 71 cells.
constexpr std::size_t max_segment_cells = 64;
// Above this count, obstacles_near scans the whole tree list instead of looking up each cell.
constexpr std::size_t max_rect_cells = 4096;

// Both ends are inclusive, so i0 == i1 is one column of cells.
struct CellRange {
  std::int64_t i0, i1, j0, j1;

  // Number of cells, without overflow for any pair of ends.
  __int128 count() const {
    if (i1 < i0 || j1 < j0) return 0;
    // Widened before subtracting, since two distant 64-bit ends can differ by more than 64 bits
    // can hold.
    const __int128 ni = static_cast<__int128>(i1) - i0 + 1;
    const __int128 nj = static_cast<__int128>(j1) - j0 + 1;
    return ni * nj;
  }
};

// Floor, not truncation: -5 m belongs to cell -1, whereas truncation would merge it with cell 0.
std::int64_t cell_of(double v) {
  return common::saturating_cast<std::int64_t>(std::floor(v / tree_cell_size));
}

CellRange cell_range(double xmin, double ymin, double xmax, double ymax) {
  return CellRange{cell_of(xmin), cell_of(xmax), cell_of(ymin), cell_of(ymax)};
}

// Tree positions of the index cells of `range`, ascending, without repeats.
// The caller keeps the range small.
std::vector<std::uint32_t> candidates(const TreeCells& cells, const CellRange& range) {
  std::vector<std::uint32_t> out;
  // The loops below run their body before testing the end, so a reversed range must be turned away
  // here.
  if (range.count() == 0 || cells.empty()) return out;
  // The end is tested before the increment, so an end at the largest 64-bit value cannot overflow
  // the counter.
  for (std::int64_t i = range.i0;; ++i) {
    for (std::int64_t j = range.j0;; ++j) {
      const auto it = cells.find(TreeCellKey{i, j});
      if (it != cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      if (j >= range.j1) break;
    }
    if (i >= range.i1) break;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

// Solves a quadratic in t (0 at p0, 1 at p1) for the trunk and the crown of each candidate and
// keeps the smallest t. A tree is considered only if tree_cells lists it in a cell of the
// segment's bounding box.
std::optional<ballflight::TreeHit> Course::tree_on_segment(ballflight::Vec3 p0,
                                                           ballflight::Vec3 p1) const {
  const CellRange range = cell_range(std::min(p0.x, p1.x), std::min(p0.y, p1.y),
                                     std::max(p0.x, p1.x), std::max(p0.y, p1.y));
  if (range.count() > static_cast<__int128>(max_segment_cells)) return std::nullopt;

  std::optional<ballflight::TreeHit> held;
  double held_t = 0.0;
  auto hold = [&](double t, ballflight::Vec3 point, ballflight::Vec3 normal,
                  ballflight::TreeKind kind) {
    // Strict comparison: on equal t the lower tree index wins, and within a tree the trunk wins
    // over the crown.
    if (!held || t < held_t) {
      held = ballflight::TreeHit{point, normal, kind};
      held_t = t;
    }
  };

  const double bx = p1.x - p0.x;
  const double by = p1.y - p0.y;
  const double bz = p1.z - p0.z;
  // Squared horizontal length. It is near zero for a vertical segment, which therefore skips the
  // trunk test and can only hit the crown.
  const double a = bx * bx + by * by;
  for (const std::uint32_t index : candidates(tree_cells, range)) {
    if (index >= trees.size()) continue;
    const vask::TreeInstance& tree = trees[index];
    const double tx = tree.position.x;
    const double ty = tree.position.y;
    const double base = tree.position.z;
    const double h = tree.height;
    if (std::min(p0.z, p1.z) > base + h + 0.5) continue;

    // Trunk: vertical cylinder, entered from outside.
    if (a >= 1e-12) {
      const double ix = p0.x - tx;
      const double iy = p0.y - ty;
      const double c = ix * ix + iy * iy - trunk_radius * trunk_radius;
      // A start inside the trunk circle gives no trunk hit.
      if (c > 0.0) {
        const double b = 2.0 * (ix * bx + iy * by);
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
          // The smaller root is the entry point. For a segment from (0, 5.1) to (10, 5.1) and a
          // trunk at (5, 5), t is 0.4804, so x = 4.804.
          const double t = (-b - std::sqrt(disc)) / (2.0 * a);
          if (t >= 0.0 && t <= 1.0) {
            const double zt = p0.z + t * bz;
            if (zt >= base - 0.3 && zt <= base + 0.5 * h) {
              const double nx = ix + t * bx;
              const double ny = iy + t * by;
              const double len = std::max(std::sqrt(nx * nx + ny * ny), 1e-9);
              hold(t, {p0.x + t * bx, p0.y + t * by, zt}, {nx / len, ny / len, 0.0},
                   ballflight::TreeKind::Trunk);
            }
          }
        }
      }
    }

    // Crown: ellipsoid, entered from outside.
    const double ah = std::fmax(tree.crown_radius, 0.8);
    const double av = std::fmax(0.38 * h, 0.8);
    // A 10 m tree on ground 0 has its crown centre at 6.2 and a half-height of 3.8, so the crown
    // spans 2.4 to 10.
    const double zc = base + 0.62 * h;
    // Scaling by the half-axes turns the ellipsoid into a unit sphere. The scaling keeps t
    // unchanged, so crown and trunk hits can be compared directly.
    const ballflight::Vec3 s0{(p0.x - tx) / ah, (p0.y - ty) / ah, (p0.z - zc) / av};
    const ballflight::Vec3 s1{(p1.x - tx) / ah, (p1.y - ty) / ah, (p1.z - zc) / av};
    const ballflight::Vec3 d = s1 - s0;
    const double A = ballflight::dot(d, d);
    const double P = ballflight::dot(s0, s0) - 1.0;
    if (A >= 1e-12 && P > 0.0) {
      const double Q = 2.0 * ballflight::dot(s0, d);
      const double disc = Q * Q - 4.0 * A * P;
      if (disc >= 0.0) {
        const double t = (-Q - std::sqrt(disc)) / (2.0 * A);
        if (t >= 0.0 && t <= 1.0) {
          const ballflight::Vec3 point = p0 + t * (p1 - p0);
          // The normal is the unit direction from the crown centre to the hit, taken in metres
          // rather than in the scaled space.
          const ballflight::Vec3 off = point - ballflight::Vec3{tx, ty, zc};
          const double len = std::max(ballflight::length(off), 1e-9);
          hold(t, point, off / len, ballflight::TreeKind::Canopy);
        }
      }
    }
  }
  return held;
}

// Gathers a pool of trees that may be larger than the rectangle, then filters it exactly. The
// pointers refer to elements of `trees` and dangle once that vector reallocates.
std::vector<const vask::TreeInstance*> Course::obstacles_near(double x0, double y0, double x1,
                                                              double y1) const {
  const CellRange range = cell_range(x0, y0, x1, y1);
  std::vector<const vask::TreeInstance*> pool;
  if (range.count() > static_cast<__int128>(max_rect_cells)) {
    pool.reserve(trees.size());
    for (const vask::TreeInstance& tree : trees) pool.push_back(&tree);
  } else {
    for (const std::uint32_t index : candidates(tree_cells, range)) {
      if (index < trees.size()) pool.push_back(&trees[index]);
    }
  }
  // The order here is x0, x1, y0, y1, unlike this method's own parameters.
  return course::trees_in_rect(pool, x0, x1, y0, y1);
}

}  // namespace quorvane::course
