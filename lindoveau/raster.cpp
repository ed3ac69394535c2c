/*
 * Turns rings and lines in metres into cells of a grid, and repairs, smooths and samples height
 * grids. Row 0 is the northern edge, so rows grow as y falls, and values are stored row after row.
 * Area painting goes through scan_fill and line painting through stroke; both take a small writer
 * that decides what happens to a covered cell. The surface map is a sequence of such paintings in
 * which later ones win, so their order is part of the result. In the height grids a value that
 * isn't finite means missing, and it never enters a mean.
 */
#include "lindoveau/raster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_parse.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/invariant.hpp"
#include "vask/conditions.hpp"
#include "vask/geom.hpp"

namespace lindoveau::raster {

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

constexpr std::uint8_t code(vask::SurfaceCode c) { return static_cast<std::uint8_t>(c); }

// Far-off coordinates can give an index outside the range of the integer, where a plain cast is
// undefined. Saturating leaves a huge value that the callers then cut to the grid.
std::int64_t to_index(double v) { return common::saturating_cast<std::int64_t>(v); }

// fmin and fmax return the number when the other argument is NaN, which std::min and std::max
// don't promise.
void fold_point(Bounds& b, Point2 p) {
  b.min_x = std::fmin(b.min_x, p.x);
  b.min_y = std::fmin(b.min_y, p.y);
  b.max_x = std::fmax(b.max_x, p.x);
  b.max_y = std::fmax(b.max_y, p.y);
}

// Even-odd scan-line fill: for each row, finds where the ring edges cross the line through the
// cell centres, sorts the crossings and fills between the first and second, the third and fourth,
// and so on. Inner rings need no separate handling, since their crossings switch the filling off
// and on again. For the same reason, two overlapping outer rings passed in one call leave their
// overlap unpainted. Rings of fewer than three points are ignored.
template <class Write>
void scan_fill(ByteGrid& grid, std::span<const Ring> outer, std::span<const Ring> inner, Write write) {
  std::vector<const Ring*> rings;
  for (const Ring& r : outer)
    if (r.size() > 2) rings.push_back(&r);
  for (const Ring& r : inner)
    if (r.size() > 2) rings.push_back(&r);
  if (rings.empty()) return;
  const GridSpec& g = grid.spec;
  if (g.width == 0 || g.height == 0) return;
  LINDOVEAU_ENSURE(grid.values.size() == g.width * g.height, "grille de taille incohérente");
  Bounds b{rings[0]->front().x, rings[0]->front().y, rings[0]->front().x, rings[0]->front().y};
  for (const Ring* r : rings)
    for (Point2 p : *r) fold_point(b, p);

  const double cs = g.cell_size;
  const std::int64_t last_row = static_cast<std::int64_t>(std::min<std::uint64_t>(g.height - 1, INT64_MAX));
  const std::int64_t last_col = static_cast<std::int64_t>(std::min<std::uint64_t>(g.width - 1, INT64_MAX));
  // The half cell accounts for centres. With max_y 100, cells of 1 and rings from y 90.2 to 95.7,
  // r0 is 3 and r1 is 10; the outermost rows may be spare, and then simply have no crossing.
  const std::int64_t r0 = std::max<std::int64_t>(0, to_index(std::floor((g.max_y - b.max_y) / cs - 0.5)));
  const std::int64_t r1 =
      std::min(last_row, std::max<std::int64_t>(0, to_index(std::ceil((g.max_y - b.min_y) / cs - 0.5))));
  std::vector<double> xs;
  for (std::int64_t r = r0; r <= r1; ++r) {
    const double ys = g.max_y - (static_cast<double>(r) + 0.5) * cs;
    xs.clear();
    for (const Ring* ring : rings) {
      const std::size_t n = ring->size();
      for (std::size_t j = 0; j < n; ++j) {
        const Point2 a = (*ring)[j];
        const Point2 c = (*ring)[(j + 1) % n];
        // An edge counts when just one of its ends lies above the line, so a horizontal edge never
        // reaches the division and a vertex on the line isn't counted twice for a passing ring.
        if ((a.y > ys) != (c.y > ys)) xs.push_back(a.x + (c.x - a.x) * (ys - a.y) / (c.y - a.y));
      }
    }
    // A total order even if a crossing is NaN; a plain < would then break the ordering that
    // std::sort requires.
    std::sort(xs.begin(), xs.end(), [](double p, double q) { return std::strong_order(p, q) < 0; });
    std::uint8_t* row = grid.values.data() + static_cast<std::uint64_t>(r) * g.width;
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      const double hi = (xs[k + 1] - g.min_x) / cs - 0.5;
      if (hi < 0.0) continue;
      // Only centres between the crossings count: with min_x 0 and cells of 1, crossings at 10.2
      // and 14.6 give columns 10 to 14, whose centres run from 10.5 to 14.5.
      const std::int64_t c0 = std::max<std::int64_t>(0, to_index(std::ceil((xs[k] - g.min_x) / cs - 0.5)));
      const std::int64_t c1 = std::min(last_col, to_index(std::floor(hi)));
      for (std::int64_t c = c0; c <= c1; ++c) write(row[c]);
    }
  }
}

// Visits the cells near each segment and writes those whose centre is at most h away, which rounds
// the ends and the joints. A cell near a joint can be written twice, so the writer must give the
// same result when repeated. Fewer than two points paint nothing.
template <class Write>
void stroke(ByteGrid& grid, std::span<const Point2> points, double h, Write write) {
  if (points.size() < 2) return;
  const GridSpec& g = grid.spec;
  LINDOVEAU_ENSURE(grid.values.size() == g.width * g.height, "grille de taille incohérente");
  const double cs = g.cell_size;
  const std::int64_t width = static_cast<std::int64_t>(std::min<std::uint64_t>(g.width, INT64_MAX));
  const std::int64_t height = static_cast<std::int64_t>(std::min<std::uint64_t>(g.height, INT64_MAX));
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point2 a = points[i];
    const Point2 b = points[i + 1];
    const double lo_x = std::min(a.x, b.x);
    const double hi_x = std::max(a.x, b.x);
    const double lo_y = std::min(a.y, b.y);
    const double hi_y = std::max(a.y, b.y);
    // The segment's box widened by h limits the distance tests; the end index is exclusive. A
    // segment from x 10 to 20 with h 1.5, min_x 0 and cells of 1 tests columns 8 to 21.
    const std::int64_t c_begin = std::max<std::int64_t>(0, to_index(std::floor((lo_x - h - g.min_x) / cs)));
    const std::int64_t c_end = std::min(width, to_index(std::ceil((hi_x + h - g.min_x) / cs)));
    const std::int64_t r_begin = std::max<std::int64_t>(0, to_index(std::floor((g.max_y - (hi_y + h)) / cs)));
    const std::int64_t r_end = std::min(height, to_index(std::ceil((g.max_y - (lo_y - h)) / cs)));
    for (std::int64_t r = r_begin; r < r_end; ++r) {
      const double y = g.max_y - (static_cast<double>(r) + 0.5) * cs;
      for (std::int64_t c = c_begin; c < c_end; ++c) {
        const Point2 centre{g.min_x + (static_cast<double>(c) + 0.5) * cs, y};
        if (vask::geom::distance_to_segment(centre, a, b) <= h) {
          write(grid.values[static_cast<std::uint64_t>(r) * g.width + static_cast<std::uint64_t>(c)]);
        }
      }
    }
  }
}

void fill_area(ByteGrid& grid, const features::AreaFeature& area, vask::SurfaceCode value) {
  paint_polygon(grid, area.outer, area.inner, code(value));
}

// Half of the width tag in metres, but at least 0.8 so that a narrow stream still marks cells: 5
// gives 2.5 and 1 gives 0.8. A tag that is absent or can't be parsed gives 1.5.
double waterway_half_width(const osm::Tags& tags) {
  auto it = tags.find("width");
  if (it != tags.end()) {
    if (auto w = common::parse_float(it->second)) return std::fmax(*w / 2.0, 0.8);
  }
  return 1.5;
}

}  // namespace

// Every cell starts at 0, outside the course, and each step paints over the earlier ones: bunkers
// cut into greens, water covers bunkers and buildings cover everything. Moving a step changes the
// map wherever two features overlap.
ByteGrid rasterize_surfaces(const features::Features& f, std::span<const Ring> outline_outer,
                            std::span<const Ring> outline_inner, const GridSpec& spec, const PlayMarks& marks) {
  using vask::SurfaceCode;
  ByteGrid grid{std::vector<std::uint8_t>(spec.width * spec.height, 0), spec};
  for (const auto& a : f.golf_areas) fill_area(grid, a, SurfaceCode::Rough);
  paint_polygon(grid, outline_outer, outline_inner, code(SurfaceCode::Rough));
  for (const auto& a : f.roughs) fill_area(grid, a, SurfaceCode::Rough);
  for (const auto& a : f.woods) fill_area(grid, a, SurfaceCode::Woods);
  for (const auto& a : f.driving_ranges) fill_area(grid, a, SurfaceCode::DrivingRange);
  for (const auto& a : f.fairways) fill_area(grid, a, SurfaceCode::Fairway);
  for (const auto& a : f.tees) fill_area(grid, a, SurfaceCode::Tee);
  // One call per pad: in a single call, overlapping pads would cancel each other under the
  // even-odd rule.
  for (const Ring& pad : marks.tees) paint_polygon(grid, std::span(&pad, 1), {}, code(SurfaceCode::Tee));
  // The stroke takes an open line, so the first point is repeated at the end; without it the side
  // from last point to first would have no fringe.
  auto fringe = [&grid](const Ring& ring) {
    if (ring.empty()) return;
    Ring closed = ring;
    closed.push_back(ring.front());
    paint_fringe(grid, closed, 1.5);
  };
  // Fringes come before the greens. The stroke reaches 1.5 m to both sides of the edge, and the
  // green fill that follows covers the inner half, leaving a band outside the green.
  for (const auto& green : f.greens) {
    for (const Ring& ring : green.outer) fringe(ring);
  }
  for (const Ring& ring : marks.greens) fringe(ring);
  for (const auto& a : f.greens) fill_area(grid, a, SurfaceCode::Green);
  for (const Ring& ring : marks.greens) paint_polygon(grid, std::span(&ring, 1), {}, code(SurfaceCode::Green));
  for (const auto& a : f.bunkers) fill_area(grid, a, SurfaceCode::Bunker);
  for (const auto& w : f.water) fill_area(grid, w.area, SurfaceCode::Water);
  for (const auto& line : f.waterways) {
    paint_line(grid, line.points, waterway_half_width(line.tags), code(SurfaceCode::Water));
  }
  for (const auto& a : f.cart_path_areas) fill_area(grid, a, SurfaceCode::CartPath);
  // Mapped path areas replace whatever is below them, while these lines spare greens, bunkers and
  // water.
  for (const auto& line : f.paths) paint_cart_path(grid, line.points, 1.25);
  for (const auto& a : f.buildings) fill_area(grid, a, SurfaceCode::Building);
  return grid;
}

void paint_polygon(ByteGrid& grid, std::span<const Ring> outer, std::span<const Ring> inner, std::uint8_t value) {
  scan_fill(grid, outer, inner, [value](std::uint8_t& cell) { cell = value; });
}

// Sets the bit and keeps the cell's other bits, so several polygons can share one grid as separate
// masks.
void rasterize_polygon(ByteGrid& grid, std::span<const Ring> outer, std::span<const Ring> inner, std::uint8_t bit) {
  scan_fill(grid, outer, inner, [bit](std::uint8_t& cell) { cell |= bit; });
}

void paint_line(ByteGrid& grid, std::span<const Point2> points, double half_width, std::uint8_t value) {
  stroke(grid, points, half_width, [value](std::uint8_t& cell) { cell = value; });
}

void paint_cart_path(ByteGrid& grid, std::span<const Point2> points, double half_width) {
  stroke(grid, points, half_width, [](std::uint8_t& cell) {
    if (cell != 3 && cell != 5 && cell != 6) cell = 7;
  });
}

void paint_fringe(ByteGrid& grid, std::span<const Point2> points, double half_width) {
  stroke(grid, points, half_width, [](std::uint8_t& cell) {
    if (cell == 0 || cell == 1 || cell == 2 || cell == 9) cell = 8;
  });
}

// No value when there is no point at all, so an empty set can't be taken for a box at the origin.
std::optional<Bounds> rings_bounds(std::span<const Ring> rings) {
  std::optional<Bounds> out;
  for (const Ring& ring : rings) {
    if (ring.empty()) continue;
    // The box starts from a real point, because the zeros of a default Bounds would otherwise be
    // folded in.
    if (!out) out = Bounds{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
    *out = points_bounds(*out, ring);
  }
  return out;
}

Bounds points_bounds(Bounds running, std::span<const Point2> points) {
  for (Point2 p : points) fold_point(running, p);
  return running;
}

// Whole values of col and row fall on the stored values, so callers that count from cell edges
// must first subtract half a cell. Positions outside are pulled to the nearest edge value instead
// of giving NaN.
float sample_bilinear(std::span<const float> values, std::uint64_t width, std::uint64_t height, double col,
                      double row) {
  if (width == 0 || height == 0) return nan_f;
  // Divides instead of multiplying, so that huge sizes can't wrap and pass the check.
  LINDOVEAU_ENSURE(values.size() / width >= height, "grille plus courte que sa taille");
  // A NaN position becomes 0 here, since fmax returns its other argument.
  const float cf = static_cast<float>(std::fmin(std::fmax(col, 0.0), static_cast<double>(width - 1)));
  const float rf = static_cast<float>(std::fmin(std::fmax(row, 0.0), static_cast<double>(height - 1)));
  // Above 2^24 a float can't hold every integer and may round up past the last index, hence the
  // second limit.
  const std::uint64_t c0 = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor(cf)), width - 1);
  const std::uint64_t r0 = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor(rf)), height - 1);
  const std::uint64_t c1 = std::min(c0 + 1, width - 1);
  const std::uint64_t r1 = std::min(r0 + 1, height - 1);
  const float tx = cf - static_cast<float>(c0);
  const float ty = rf - static_cast<float>(r0);
  const std::uint64_t idx[4] = {r0 * width + c0, r0 * width + c1, r1 * width + c0, r1 * width + c1};
  const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  float sum = 0.0f;
  float wsum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float v = values[idx[k]];
    if (std::isfinite(v)) {
      sum += w[k] * v;
      wsum += w[k];
    }
  }
  // Dividing by the weight actually used keeps the level when corners are missing: with weights
  // 0.75 and 0.25 and the second missing, the result is the first value, not three quarters of it.
  // Exactly on a missing cell the others weigh 0, and the result is NaN.
  return wsum > 1e-6f ? sum / wsum : nan_f;
}

// In a single row 10, ?, ?, ?, 20 the first pass gives 10 and 20 to the outer gaps, and the second
// gives 15 to the middle one.
std::uint64_t fill_nodata(FloatGrid& grid) {
  const std::uint64_t w = grid.spec.width;
  const std::uint64_t h = grid.spec.height;
  LINDOVEAU_ENSURE(grid.values.size() == w * h, "grille de taille incohérente");
  auto& v = grid.values;
  const std::uint64_t missing =
      static_cast<std::uint64_t>(std::count_if(v.begin(), v.end(), [](float x) { return !std::isfinite(x); }));
  if (missing == 0 || missing == v.size()) return missing;
  // Pass after pass, each missing cell next to a known one takes the mean of
  // its known neighbours (west, east, north, south) as they were when the
  // pass began. Passes go on until no cell is missing: a cap on them left
  // the middle of wide gaps without height, and the course with a height
  // that is not a number. Each pass visits only the cells next to the last
  // one's, so wide gaps cost no more than narrow ones.
  std::vector<std::uint64_t> frontier;
  // Keeps a cell from entering the frontier twice when several of its neighbours are filled in the
  // same pass.
  std::vector<std::uint8_t> queued(v.size(), 0);
  auto neighbours = [w, h](std::uint64_t i, auto&& visit) { for_each_neighbour(i, w, h, visit); };
  auto queue = [&](std::uint64_t j) {
    if (!std::isfinite(v[j]) && !queued[j]) {
      queued[j] = 1;
      frontier.push_back(j);
    }
  };
  for (std::uint64_t i = 0; i < v.size(); ++i) {
    if (std::isfinite(v[i])) continue;
    bool known_neighbour = false;
    neighbours(i, [&](std::uint64_t j) { known_neighbour = known_neighbour || std::isfinite(v[j]); });
    if (known_neighbour) queue(i);
  }
  std::vector<float> filled;
  while (!frontier.empty()) {
    std::sort(frontier.begin(), frontier.end());
    filled.clear();
    for (const std::uint64_t i : frontier) {
      float sum = 0.0f;
      int n = 0;
      neighbours(i, [&](std::uint64_t j) {
        if (std::isfinite(v[j])) {
          sum += v[j];
          ++n;
        }
      });
      // Collected apart and written only after the whole frontier is computed; writing at once
      // would let a cell see values of its own pass and make the result depend on the visiting
      // order.
      filled.push_back(sum / static_cast<float>(n));
    }
    const std::vector<std::uint64_t> done = std::move(frontier);
    // A moved-from vector has an unspecified content, so it is emptied before queue adds to it.
    frontier.clear();
    for (std::size_t k = 0; k < done.size(); ++k) v[done[k]] = filled[k];
    // Must follow the writes: the filled cells are then finite and queue passes over them, taking
    // only what is still missing.
    for (const std::uint64_t i : done) neighbours(i, queue);
  }
  return missing;
}

// Weights aren't normalised: the centre, at index radius, is 1, and with a sigma of 1 its
// neighbours are about 0.607. Users must divide by the sum of the weights they applied.
std::vector<float> gaussian_kernel(double sigma_cells, std::int64_t radius) {
  std::vector<float> out;
  if (radius < 0) return out;
  out.reserve(static_cast<std::size_t>(2 * radius + 1));
  for (std::int64_t i = -radius; i <= radius; ++i) {
    const double x = static_cast<double>(i);
    out.push_back(static_cast<float>(std::exp(-(x * x) / (2.0 * sigma_cells * sigma_cells))));
  }
  return out;
}

// Cells outside the mask are neither changed nor read into a mean, so heights don't bleed across
// its edge. A missing cell inside the mask takes a value if a finite masked cell is in reach.
void gaussian_smooth(FloatGrid& grid, double sigma, const std::vector<bool>& mask) {
  const std::uint64_t w = grid.spec.width;
  const std::uint64_t h = grid.spec.height;
  if (w == 0 || h == 0) return;
  LINDOVEAU_ENSURE(grid.values.size() == w * h && mask.size() >= w * h, "masque plus court que la grille");
  const double s = sigma / grid.spec.cell_size;
  // Below 0.3 cells the neighbours weigh next to nothing: a sigma of 0.5 m on cells of 2 m is 0.25
  // and changes nothing. The negated test also turns away NaN.
  if (!(s >= 0.3)) return;
  // A kernel wider than the grid adds nothing but zero-reach taps.
  const std::int64_t radius = std::min<std::int64_t>(to_index(std::ceil(3.0 * s)),
                                                     static_cast<std::int64_t>(std::min<std::uint64_t>(std::max(w, h), 1u << 30)));
  const std::vector<float> k = gaussian_kernel(s, radius);
  const std::int64_t R = radius;

  // Horizontal pass into a working copy, vertical pass back.
  std::vector<float> work = grid.values;
  // One pass along rows or columns; src and dst must be different arrays, or smoothed values would
  // feed the next means.
  auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
    const std::int64_t lines = static_cast<std::int64_t>(horizontal ? h : w);
    const std::int64_t len = static_cast<std::int64_t>(horizontal ? w : h);
    for (std::int64_t line = 0; line < lines; ++line) {
      for (std::int64_t p = 0; p < len; ++p) {
        auto at = [&](std::int64_t q) {
          return horizontal ? static_cast<std::uint64_t>(line) * w + static_cast<std::uint64_t>(q)
                            : static_cast<std::uint64_t>(q) * w + static_cast<std::uint64_t>(line);
        };
        const std::uint64_t centre = at(p);
        if (!mask[centre]) continue;
        float sum = 0.0f;
        float wsum = 0.0f;
        // Cuts the kernel at the ends of the line: with R 3, p 1 and len 10 it runs from -1 to 3,
        // and the division by wsum makes up for the lost weights.
        const std::int64_t lo = std::max<std::int64_t>(-R, -p);
        const std::int64_t hi = std::min<std::int64_t>(R, len - 1 - p);
        for (std::int64_t i = lo; i <= hi; ++i) {
          const std::uint64_t j = at(p + i);
          const float v = src[j];
          if (!mask[j] || !std::isfinite(v)) continue;
          sum += k[static_cast<std::size_t>(i + R)] * v;
          wsum += k[static_cast<std::size_t>(i + R)];
        }
        if (wsum > 0.0f) dst[centre] = sum / wsum;
      }
    }
  };
  pass(grid.values, work, true);
  pass(work, grid.values, false);
}

// A cell owns its west and north edges, so a point on the grid's east or south edge has no value.
std::optional<std::uint8_t> grid_byte_at(const ByteGrid& grid, Point2 p) {
  const double col = (p.x - grid.spec.min_x) / grid.spec.cell_size;
  const double row = (grid.spec.max_y - p.y) / grid.spec.cell_size;
  // Written so that NaN is turned away as well. The upper limits are also compared as doubles,
  // before a cast that could overflow.
  if (!(col >= 0.0) || !(row >= 0.0)) return std::nullopt;
  const double c = std::floor(col);
  const double r = std::floor(row);
  if (c >= static_cast<double>(grid.spec.width) || r >= static_cast<double>(grid.spec.height)) return std::nullopt;
  return grid.values[static_cast<std::uint64_t>(r) * grid.spec.width + static_cast<std::uint64_t>(c)];
}

std::weak_ordering cmp_distance_to_point(Point2 reference, Point2 a, Point2 b) {
  const double da = std::sqrt((a.x - reference.x) * (a.x - reference.x) + (a.y - reference.y) * (a.y - reference.y));
  const double db = std::sqrt((b.x - reference.x) * (b.x - reference.x) + (b.y - reference.y) * (b.y - reference.y));
  const bool na = std::isnan(da);
  const bool nb = std::isnan(db);
  // Two NaN distances are equivalent, which keeps the ordering consistent enough to sort with.
  if (na || nb) return na == nb ? std::weak_ordering::equivalent : (na ? std::weak_ordering::greater : std::weak_ordering::less);
  if (da < db) return std::weak_ordering::less;
  if (da > db) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

}  // namespace lindoveau::raster
