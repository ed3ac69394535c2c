/*
 * Merges the outlines of several golf areas into one area feature. A lone area keeps its outer
 * rings untouched; several are painted on a byte grid, thickened so that near neighbours touch,
 * and traced back into contours. Exactly one outer contour becomes the outline once simplified;
 * otherwise the convex hull of the original outer points does.
 */
#include <algorithm>
#include <cmath>

#include "lindoveau/bounds.hpp"
#include "lindoveau/invariant.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::bounds {

namespace {

// Positive when o, a, b turn left, negative when they turn right, zero when in line: (0,0), (1,0),
// (0,1) gives 1.
double cross(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Cells within one cell (the eight neighbours) of a set cell, set.
std::vector<std::uint8_t> dilated(const std::vector<std::uint8_t>& cells, std::uint64_t cols, std::uint64_t rows) {
  std::vector<std::uint8_t> out(cells.size(), 0);
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::uint64_t c = 0; c < cols; ++c) {
      if (cells[r * cols + c] == 0) continue;
      // The indices are unsigned: r - 1 in row 0 would wrap around, so the ranges are clipped to
      // the grid.
      for (std::uint64_t rr = r == 0 ? 0 : r - 1; rr <= std::min(rows - 1, r + 1); ++rr) {
        for (std::uint64_t cc = c == 0 ? 0 : c - 1; cc <= std::min(cols - 1, c + 1); ++cc) out[rr * cols + cc] = 1;
      }
    }
  }
  return out;
}

// Dilates the empty cells and inverts the result: a cell stays set only if it and its neighbours
// inside the grid are set. Beyond the grid's edge nothing counts as empty.
std::vector<std::uint8_t> eroded(const std::vector<std::uint8_t>& cells, std::uint64_t cols, std::uint64_t rows) {
  std::vector<std::uint8_t> inverse(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) inverse[i] = cells[i] == 0 ? 1 : 0;
  std::vector<std::uint8_t> out = dilated(inverse, cols, rows);
  for (auto& v : out) v = v == 0 ? 1 : 0;
  return out;
}

}  // namespace

Ring2 convex_hull(std::vector<Point2> points) {
  std::sort(points.begin(), points.end(), [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  Ring2 hull(2 * points.size());
  std::size_t k = 0;
  for (const Point2 p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
    hull[k++] = p;
  }
  // The way back, for the upper side. The last sorted point is already on the hull, and t keeps
  // the lower chain from being popped.
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
    hull[k++] = points[i];
  }
  // The way back ends on the first point again; that repeat is dropped.
  hull.resize(k - 1);
  return hull;
}

features::AreaFeature joined_outline(std::span<const features::AreaFeature> areas) {
  LINDOVEAU_ENSURE(!areas.empty(), "au moins une surface à joindre");
  features::AreaFeature out;
  out.element = areas.front().element;
  out.tags = areas.front().tags;
  std::vector<Ring2> outers;
  for (const auto& a : areas) {
    LINDOVEAU_ENSURE(!a.outer.empty(), "une surface a au moins un anneau");
    outers.insert(outers.end(), a.outer.begin(), a.outer.end());
    out.inner.insert(out.inner.end(), a.inner.begin(), a.inner.end());
  }
  if (areas.size() == 1) {
    out.outer = std::move(outers);
    return out;
  }
  const auto box = raster::rings_bounds(outers);
  LINDOVEAU_ENSURE(box.has_value(), "une surface a au moins un point");
  const double w = (box->max_x - box->min_x) * (box->max_y - box->min_y) > 9'000'000.0 ? 2.0 : 1.0;
  // Snapped outwards to a multiple of w: min_x 103.4 with w = 1 gives 93. The 10 m margin, five
  // cells at w = 2, leaves room for both dilations.
  const double ox = w * std::floor((box->min_x - 10.0) / w);
  const double oy = w * std::ceil((box->max_y + 10.0) / w);
  const auto cols = static_cast<std::uint64_t>(std::max(1.0, std::ceil((box->max_x + 10.0 - ox) / w)));
  const auto rows = static_cast<std::uint64_t>(std::max(1.0, std::ceil((oy - (box->min_y - 10.0)) / w)));
  raster::ByteGrid grid;
  grid.spec = {cols, rows, w, ox, oy};
  grid.values.assign(cols * rows, 0);
  raster::paint_polygon(grid, outers, {}, 1);
  // Two cells out and one back: gaps of two cells close, and the outline
  // passes a cell beyond every point of the areas.
  const std::vector<std::uint8_t> cells = eroded(dilated(dilated(grid.values, cols, rows), cols, rows), cols, rows);

  std::vector<std::pair<double, Ring2>> pieces;
  for (Ring2& contour : closed_contours(cells, cols, rows, w, {ox, oy})) {
    const double a = signed_area(contour);
    // Holes in the traced shape run clockwise, so their negative area drops them here.
    if (contour.size() > 2 && a > 0.0) pieces.emplace_back(a, std::move(contour));
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  if (pieces.size() == 1) {
    out.outer = {simplify_ring(pieces.front().second, w / 2.0)};
    return out;
  }
  std::vector<Point2> all;
  for (const Ring2& r : outers) all.insert(all.end(), r.begin(), r.end());
  out.outer = {convex_hull(std::move(all))};
  return out;
}

}  // namespace lindoveau::bounds
