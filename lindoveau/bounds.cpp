/*
 * Works out the playing area and the excluded rings of a course from its outline, nearby barriers
 * and out-of-bounds lines. course_bounds paints the outline on a raster, draws the lines as walls,
 * floods from the seeds and traces the reached cells back to rings. If there are no lines, or the
 * result fails a check, it returns the plain outline through unrefined. World y grows northwards
 * while raster rows grow southwards, and the sign of a traced ring's area depends on that.
 */
#include "lindoveau/bounds.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "lindoveau/invariant.hpp"
#include "lindoveau/raster.hpp"
#include "vask/geom.hpp"

namespace lindoveau::bounds {

namespace geom = vask::geom;

// Shoelace sum, positive for counter-clockwise rings with y up. course_bounds relies on the sign
// to tell outer contours from holes.
double signed_area(std::span<const Point2> ring) {
  double sum = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point2 a = ring[k];
    const Point2 b = ring[(k + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5 * sum;
}

namespace {

double closed_perimeter(std::span<const Point2> ring) {
  double sum = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point2 a = ring[k];
    const Point2 b = ring[(k + 1) % ring.size()];
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum;
}

// Douglas-Peucker: splits at the point farthest from the chord until none lies beyond the
// tolerance. index is an interior point, so both halves are shorter and the recursion ends.
void simplify_into(std::span<const Point2> points, double tolerance, Polyline& out) {
  // Appends the simplified points without the last one.
  if (points.size() < 3) {
    out.insert(out.end(), points.begin(), points.end() - (points.empty() ? 0 : 1));
    return;
  }
  const Point2 a = points.front();
  const Point2 b = points.back();
  std::size_t index = 1;
  double best = -1.0;
  for (std::size_t k = 1; k + 1 < points.size(); ++k) {
    const double d = geom::distance_to_segment(points[k], a, b);
    if (d >= best) {
      best = d;
      index = k;
    }
  }
  if (best <= tolerance) {
    out.push_back(a);
    return;
  }
  // Both halves contain the split point; it is written once because the first half leaves out its
  // last point.
  simplify_into(points.subspan(0, index + 1), tolerance, out);
  simplify_into(points.subspan(index), tolerance, out);
}

// The working raster of the refinement.
struct Work {
  double w = 1.0;
  double ox = 0.0;
  double oy = 0.0;
  std::int64_t cols = 1;
  std::int64_t rows = 1;
  raster::ByteGrid grid;

  // Comparing as doubles before the casts keeps NaN and far-off positions from being converted to
  // an index.
  std::optional<std::size_t> cell_of(Point2 p) const {
    const double c = std::floor((p.x - ox) / w);
    const double r = std::floor((oy - p.y) / w);
    if (!(c >= 0.0) || !(r >= 0.0) || c >= static_cast<double>(cols) || r >= static_cast<double>(rows)) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
  }
  Point2 centre(std::int64_t c, std::int64_t r) const { return {ox + (c + 0.5) * w, oy - (r + 0.5) * w}; }
};

// The fallback keeps the outline ring as given and has the provenance Estimated, against Inferred
// for a traced area.
CourseBounds unrefined(const Ring2& outline_ring, std::vector<Ring2> exclusions,
                       std::vector<vask::BoundaryLine> lines) {
  return {outline_ring, std::move(exclusions), std::move(lines), false, vask::Provenance::Estimated};
}

}  // namespace

Polyline simplify_line(std::span<const Point2> points, double tolerance) {
  Polyline out;
  if (points.empty()) return out;
  simplify_into(points, tolerance, out);
  out.push_back(points.back());
  return out;
}

// A ring has no ends to hold fixed, so it is cut at its first vertex and at the one farthest from
// it, and each half is simplified as an open line. When joined, each half gives up its last point,
// which starts the other. Rings of seven points or fewer come back unchanged.
Ring2 simplify_ring(std::span<const Point2> ring, double tolerance) {
  if (ring.size() <= 7) return Ring2(ring.begin(), ring.end());
  std::size_t k = 0;
  double far = -1.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
    if (d >= far) {
      far = d;
      k = i;
    }
  }
  const Polyline first = simplify_line(ring.subspan(0, k + 1), tolerance);
  Polyline tail(ring.begin() + static_cast<std::ptrdiff_t>(k), ring.end());
  tail.push_back(ring[0]);
  const Polyline second = simplify_line(tail, tolerance);
  Ring2 out(first.begin(), first.end() - 1);
  out.insert(out.end(), second.begin(), second.end() - 1);
  return out;
}

// step must be above zero. A 12 m segment with step 5 has q = 3 and gives three pieces of 4 m.
// Each segment writes its start and leaves its end to the next one; a zero-length segment still
// yields one point.
Polyline densify(std::span<const Point2> polyline, double step) {
  Polyline out;
  if (polyline.empty()) return out;
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    const Point2 a = polyline[k];
    const Point2 b = polyline[k + 1];
    const double q = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step);
    const std::uint64_t n = q >= 1.0 ? static_cast<std::uint64_t>(q) : 1;
    for (std::uint64_t j = 0; j < n; ++j) {
      const double f = static_cast<double>(j) / static_cast<double>(n);
      out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
    }
  }
  out.push_back(polyline.back());
  return out;
}

std::vector<vask::BoundaryLine> boundary_lines(const features::AreaFeature& outline,
                                               const features::Features& features) {
  const Ring2& r = features::largest_ring(outline);
  std::vector<vask::BoundaryLine> out;
  for (const auto& way : features.barriers) {
    if (way.points.size() < 2) continue;
    std::size_t near = 0;
    for (const Point2& p : way.points) {
      if (geom::distance_to_ring(p, r) <= 40.0) ++near;
    }
    // At least three fifths of the points must be near the outline, so a way that only touches it
    // is left out. Of 5 points, 3 near ones give 15 against 15 and pass, 2 give 10 and fail.
    if (near * 5 < way.points.size() * 3) continue;
    const auto it = way.tags.find("barrier");
    const std::string kind = it != way.tags.end() && !it->second.empty() ? it->second : "fence";
    out.push_back({way.points, kind, vask::Provenance::Osm});
  }
  // Mapped out-of-bounds lines pass more easily: one point inside the outline, or within 40 m of
  // an outer ring, is enough.
  for (const auto& line : features.oob_lines) {
    if (line.points.size() < 2) continue;
    const bool on = std::any_of(line.points.begin(), line.points.end(), [&](Point2 p) {
      if (features::point_in_rings(outline, p)) return true;
      return std::any_of(outline.outer.begin(), outline.outer.end(),
                         [&](const Ring2& ring) { return geom::distance_to_ring(p, ring) <= 40.0; });
    });
    if (on) out.push_back({line.points, "out_of_bounds", vask::Provenance::Osm});
  }
  return out;
}

std::vector<Ring2> oob_exclusions(const features::AreaFeature& outline,
                                  std::span<const features::AreaFeature> oob_areas) {
  std::vector<Ring2> out;
  for (const auto& area : oob_areas) {
    // The centroid alone decides, and inner rings of the area are dropped.
    if (features::point_in_rings(outline, features::area_centroid(area))) out.push_back(features::largest_ring(area));
  }
  return out;
}

// Each border edge runs with its filled cell on the right, and the finished walk is reversed, so
// outer rings come out counter-clockwise with positive area and holes clockwise. A single cell of
// size 1 gives four points and area +1. Points along straight runs are kept.
std::vector<Ring2> closed_contours(std::span<const std::uint8_t> cells, std::uint64_t cols, std::uint64_t rows,
                                   double cell_size, Point2 origin) {
  struct Edge {
    std::size_t to;
    int dx;
    int dy;
  };
  const std::size_t vcols = cols + 1;
  std::vector<std::vector<Edge>> edges(vcols * (rows + 1));
  auto vertex = [&](std::uint64_t c, std::uint64_t r) { return r * vcols + c; };
  auto filled = [&](std::int64_t c, std::int64_t r) {
    if (c < 0 || r < 0 || c >= static_cast<std::int64_t>(cols) || r >= static_cast<std::int64_t>(rows)) return false;
    return cells[static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c)] != 0;
  };
  auto add = [&](std::uint64_t c0, std::uint64_t r0, std::uint64_t c1, std::uint64_t r1) {
    edges[vertex(c0, r0)].push_back(
        {vertex(c1, r1), static_cast<int>(c1) - static_cast<int>(c0), static_cast<int>(r1) - static_cast<int>(r0)});
  };
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::uint64_t c = 0; c < cols; ++c) {
      if (!cells[r * cols + c]) continue;
      const auto ci = static_cast<std::int64_t>(c);
      const auto ri = static_cast<std::int64_t>(r);
      if (!filled(ci, ri - 1)) add(c, r, c + 1, r);
      if (!filled(ci + 1, ri)) add(c + 1, r, c + 1, r + 1);
      if (!filled(ci, ri + 1)) add(c + 1, r + 1, c, r + 1);
      if (!filled(ci - 1, ri)) add(c, r + 1, c, r);
    }
  }
  std::vector<std::size_t> starts;
  for (std::uint64_t c = 0; c <= cols; ++c) {
    for (std::uint64_t r = 0; r <= rows; ++r) {
      if (!edges[vertex(c, r)].empty()) starts.push_back(vertex(c, r));
    }
  }
  // The last edge fills the gap, so an index into the list holds only until the next take.
  auto take = [&](std::size_t v, std::size_t index) {
    auto& list = edges[v];
    const Edge e = list[index];
    list[index] = list.back();
    list.pop_back();
    return e;
  };
  std::vector<Ring2> out;
  for (std::size_t s : starts) {
    while (!edges[s].empty()) {
      std::vector<std::size_t> travel{s};
      Edge e = take(s, edges[s].size() - 1);
      while (e.to != s) {
        const std::size_t v = e.to;
        travel.push_back(v);
        auto& list = edges[v];
        LINDOVEAU_ENSURE(!list.empty(), "contour fermé");
        // Where two filled cells touch only at a corner, two edges leave the vertex. Turning right
        // stays on the cell being followed instead of crossing to the other. With neither a right
        // turn nor a straight edge, the left turn remains.
        std::optional<std::size_t> turn, straight;
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (!turn && list[i].dx == -e.dy && list[i].dy == e.dx) turn = i;
          if (!straight && list[i].dx == e.dx && list[i].dy == e.dy) straight = i;
        }
        e = take(v, turn ? *turn : (straight ? *straight : 0));
      }
      Ring2 ring;
      ring.reserve(travel.size());
      for (auto it = travel.rbegin(); it != travel.rend(); ++it) {
        const std::size_t c = *it % vcols;
        const std::size_t r = *it / vcols;
        ring.push_back({origin.x + static_cast<double>(c) * cell_size, origin.y - static_cast<double>(r) * cell_size});
      }
      out.push_back(std::move(ring));
    }
  }
  return out;
}

CourseBounds course_bounds(const features::AreaFeature& outline, const features::Features& features,
                           std::span<const Polyline> seeds) {
  const Ring2& r = features::largest_ring(outline);
  std::vector<vask::BoundaryLine> lines = boundary_lines(outline, features);
  std::vector<Ring2> exclusions = oob_exclusions(outline, features.oob_areas);
  if (lines.empty()) return unrefined(r, std::move(exclusions), std::move(lines));

  const auto box = raster::rings_bounds(outline.outer);
  if (!box) return unrefined(r, std::move(exclusions), std::move(lines));
  Work work;
  // Boxes above 9 square kilometres use 2 m cells to limit the raster: 4000 m by 2500 m becomes
  // about 2010 by 1260 cells, margin included.
  work.w = (box->max_x - box->min_x) * (box->max_y - box->min_y) > 9'000'000.0 ? 2.0 : 1.0;
  const double w = work.w;
  // The origin snaps to a multiple of w, and the 10 m margin keeps a rim of empty cells round the
  // outline.
  work.ox = w * std::floor((box->min_x - 10.0) / w);
  work.oy = w * std::ceil((box->max_y + 10.0) / w);
  work.cols = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((box->max_x + 10.0 - work.ox) / w)));
  work.rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((work.oy - (box->min_y - 10.0)) / w)));
  const auto cols = static_cast<std::uint64_t>(work.cols);
  const auto rows = static_cast<std::uint64_t>(work.rows);
  work.grid.spec = {cols, rows, w, work.ox, work.oy};
  work.grid.values.assign(cols * rows, 0);
  raster::paint_polygon(work.grid, outline.outer, outline.inner, 1);
  // Painted after the outline so that out-of-bounds areas end as 0. From here on 0 is outside, 1
  // is open ground and 2, set below, is a wall.
  for (const auto& area : features.oob_areas) raster::paint_polygon(work.grid, area.outer, area.inner, 0);
  auto& cells = work.grid.values;

  // Boundary cells along the lines.
  const double reach = 0.8 * w;
  // reach exceeds half a cell's diagonal (0.707 w), so each open cell that a line crosses becomes
  // a wall and the line has no gaps.
  for (const auto& line : lines) {
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
      const Point2 a = line.points[k];
      const Point2 b = line.points[k + 1];
      const double c0 = std::max(0.0, std::floor((std::min(a.x, b.x) - reach - work.ox) / w));
      const double c1 = std::min(static_cast<double>(cols), std::ceil((std::max(a.x, b.x) + reach - work.ox) / w));
      const double r0 = std::max(0.0, std::floor((work.oy - (std::max(a.y, b.y) + reach)) / w));
      const double r1 = std::min(static_cast<double>(rows), std::ceil((work.oy - (std::min(a.y, b.y) - reach)) / w));
      if (!(c0 < c1) || !(r0 < r1)) continue;
      for (auto rr = static_cast<std::int64_t>(r0); rr < static_cast<std::int64_t>(r1); ++rr) {
        for (auto cc = static_cast<std::int64_t>(c0); cc < static_cast<std::int64_t>(c1); ++cc) {
          std::uint8_t& cell = cells[static_cast<std::size_t>(rr) * cols + static_cast<std::size_t>(cc)];
          if (cell == 1 && geom::distance_to_segment(work.centre(cc, rr), a, b) <= reach) cell = 2;
        }
      }
    }
  }

  // Flood from the seeds through plain cells.
  std::vector<Point2> seed_points;
  for (const auto& seed : seeds) {
    // Points at most 5 m apart let the flood start on both sides of a wall that a seed line
    // crosses.
    const Polyline dense = densify(seed, 5.0);
    seed_points.insert(seed_points.end(), dense.begin(), dense.end());
  }
  std::vector<std::uint8_t> reached(cells.size(), 0);
  std::deque<std::size_t> queue;
  for (const Point2& p : seed_points) {
    const auto i = work.cell_of(p);
    if (i && cells[*i] == 1 && !reached[*i]) {
      // Marking on entry, not on removal, lets a cell join the queue only once.
      reached[*i] = 1;
      queue.push_back(*i);
    }
  }
  while (!queue.empty()) {
    const std::size_t i = queue.front();
    queue.pop_front();
    raster::for_each_neighbour(i, cols, rows, [&](std::size_t j) {
      if (cells[j] == 1 && !reached[j]) {
        reached[j] = 1;
        queue.push_back(j);
      }
    });
  }
  // Boundary cells between reached cells join the playing area.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] != 2) continue;
    const std::uint64_t c = i % cols;
    const std::uint64_t rr = i / cols;
    // Asks for reached cells on opposite sides, so a wall with play on one side stays a limit,
    // while one flooded from both sides closes where it is one cell thick.
    const bool we = c > 0 && c + 1 < cols && reached[i - 1] && reached[i + 1];
    const bool ns = rr > 0 && rr + 1 < rows && reached[i - cols] && reached[i + cols];
    if (we || ns) reached[i] = 1;
  }
  const auto n_inside = static_cast<double>(std::count_if(cells.begin(), cells.end(), [](auto v) { return v != 0; }));
  const auto m_reached = static_cast<double>(std::count(reached.begin(), reached.end(), 1));
  // Zero means that no seed fell on open ground; above 99.7 % the lines cut off too little to
  // matter. With 1,000,000 inside cells, 998,000 reached returns the outline.
  if (m_reached == 0.0 || m_reached > 0.997 * n_inside) return unrefined(r, std::move(exclusions), std::move(lines));

  std::vector<std::pair<double, Ring2>> outers;
  std::vector<Ring2> holes;
  for (Ring2& contour : closed_contours(reached, cols, rows, w, {work.ox, work.oy})) {
    if (contour.size() <= 2) continue;
    const double a = signed_area(contour);
    // Positive contours are outer borders, negative ones holes; holes under 150 square metres are
    // ignored.
    if (a > 0.0) {
      outers.emplace_back(a, std::move(contour));
    } else if (a <= -150.0) {
      holes.push_back(std::move(contour));
    }
  }
  std::stable_sort(outers.begin(), outers.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  double total = 0.0;
  for (const auto& o : outers) total += o.first;
  // A second region above 2 % means that walls split the play and the largest ring would lose part
  // of it. With areas 95,000 and 3,000 the limit is 1,960, so the outline is kept. Smaller regions
  // are dropped.
  for (std::size_t i = 1; i < outers.size(); ++i) {
    if (outers[i].first > 0.02 * total) return unrefined(r, std::move(exclusions), std::move(lines));
  }
  if (outers.empty()) return unrefined(r, std::move(exclusions), std::move(lines));

  // A tolerance of one cell smooths the staircase left by the tracing.
  Ring2 playing = simplify_ring(outers.front().second, w);
  if (playing.size() < 3) return unrefined(r, std::move(exclusions), std::move(lines));
  // Simplifying and dropping small regions can leave a seed outside, so each seed point within the
  // outline is tested against the final ring.
  for (const Point2& p : seed_points) {
    if (features::point_in_rings(outline, p) && !geom::polygon_contains(playing, p)) {
      return unrefined(r, std::move(exclusions), std::move(lines));
    }
  }
  for (const Ring2& hole : holes) {
    Ring2 h = simplify_ring(hole, w);
    // Drops slivers such as a strip beside a line: 100 m by 4 m gives 400 / 208 = 1.92. The floor
    // of 1 avoids a division by zero.
    if (!(geom::polygon_area(h) / std::max(1.0, closed_perimeter(h)) > 2.0)) continue;
    const Point2 c = geom::polygon_centroid(h);
    // exclusions grows in this loop, so a hole is tested against the mapped areas and the holes
    // accepted before it.
    const bool in_excluded = std::any_of(exclusions.begin(), exclusions.end(), [&](const Ring2& e) {
      return e.size() > 2 && geom::polygon_contains(e, c);
    });
    if (in_excluded) continue;
    // A hole with a seed point in it holds play and must not be excluded.
    const bool holds_seed =
        std::any_of(seed_points.begin(), seed_points.end(), [&](Point2 p) { return geom::polygon_contains(h, p); });
    if (holds_seed) continue;
    exclusions.push_back(std::move(h));
  }
  return {std::move(playing), std::move(exclusions), std::move(lines), true, vask::Provenance::Inferred};
}

}  // namespace lindoveau::bounds
