/*
 * Builds the working context for finding lines of play: a grid of surface flags, a grid of green
 * indices, green centres and axes, fairway centre lines, and chains of those lines running from a
 * green back towards possible tees. build_context fills these in dependency order, since chains
 * need the centres and centre lines. add_synthetic_tees then reads the finished chains and grids
 * and appends tees to the same context. Both grids share one spec, so an index from cell_of is
 * valid in either. The context points to the features it was built from, which must outlive it.
 */
#include "lindoveau/playline_context.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "lindoveau/raster.hpp"
#include "vask/geom.hpp"

namespace lindoveau::playline {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Angle in degrees between two vectors, their lengths taken as at least 1e-9.
double angle_deg(Point2 a, Point2 b) {
  const double la = std::max(std::hypot(a.x, a.y), 1e-9);
  const double lb = std::max(std::hypot(b.x, b.y), 1e-9);
  // Rounding can push the cosine just past 1, where acos returns NaN, hence the clamp. A zero
  // vector gives cosine 0, so 90 degrees.
  const double c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0);
  return std::acos(c) * 180.0 / std::numbers::pi;
}

// Starts as NaN because fmin and fmax return the other operand when one is NaN: the first point
// sets the four sides, and NaN coordinates are ignored.
struct Box {
  double min_x = nan, min_y = nan, max_x = nan, max_y = nan;
  void add(Point2 p) {
    min_x = std::fmin(min_x, p.x);
    max_x = std::fmax(max_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_y = std::fmax(max_y, p.y);
  }
  bool empty() const { return std::isnan(min_x) || std::isnan(min_y); }
};

// Scanline fill by the even-odd rule: crossings of outer and inner rings are sorted together and
// filled pair by pair, which leaves inner rings empty. A cell covered by two greens keeps the
// value written last.
void fill_green_grid(PlayContext& ctx, const features::AreaFeature& green, std::uint16_t value) {
  const auto& spec = ctx.flags.spec;
  Box box;
  for (const auto& r : green.outer) for (Point2 p : r) box.add(p);
  for (const auto& r : green.inner) for (Point2 p : r) box.add(p);
  if (box.empty() || spec.width == 0 || spec.height == 0) return;
  const double rows = static_cast<double>(spec.height);
  // Rows whose centres lie within the box. With 2 m cells, a grid top of 100 and a box top of 95,
  // ceil(2.5 - 0.5) gives row 2, centred at 95. The bounds stay double so that a green above the
  // grid gives a negative last row and skips the loop instead of wrapping.
  const double first = std::max(0.0, std::ceil((spec.max_y - box.max_y) / cell_m - 0.5));
  const double last = std::min(rows - 1.0, std::floor((spec.max_y - box.min_y) / cell_m - 0.5));
  std::vector<double> xs;
  for (double rr = first; rr <= last; rr += 1.0) {
    const auto row = static_cast<std::size_t>(rr);
    const double y = spec.max_y - (rr + 0.5) * cell_m;
    xs.clear();
    auto scan = [&](const std::vector<Point2>& ring) {
      const std::size_t n = ring.size();
      for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = ring[i];
        const Point2 b = ring[(i + 1) % n];
        // The half-open test counts a vertex lying on the scanline once when the ring passes
        // through it, and skips horizontal edges, so the division is never by zero. A closed ring
        // yields an even number of crossings, which the pairing below needs.
        if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    };
    for (const auto& r : green.outer) scan(r);
    for (const auto& r : green.inner) scan(r);
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      const double c0 = std::max(0.0, std::ceil((xs[k] - spec.min_x) / cell_m - 0.5));
      const double c1 = std::min(static_cast<double>(spec.width) - 1.0,
                                 std::floor((xs[k + 1] - spec.min_x) / cell_m - 0.5));
      for (double c = c0; c <= c1; c += 1.0) {
        ctx.green_grid[row * spec.width + static_cast<std::size_t>(c)] = value;
      }
    }
  }
}

// Chain of one centre line leaving green g, extended by up to two more lines.
std::optional<FairwayChain> start_chain(const PlayContext& ctx, const features::AreaFeature& green, Point2 centre,
                                        std::size_t line_index, bool reversed) {
  std::vector<Point2> line = ctx.centre_lines[line_index];
  if (reversed) std::reverse(line.begin(), line.end());
  const Point2 near = line.front();
  const Point2 far = line.back();
  if (green.outer.empty()) return std::nullopt;
  const double gap = distance_to_area(green, near);
  if (gap > 70.0) return std::nullopt;
  // The far end must be at least 40 m farther from the centre than the near end, so at most one
  // direction of a line passes. Ends at 30 m and 200 m pass; reversed, 30 is below 240 and the
  // line is refused.
  if (dist(far, centre) < dist(near, centre) + 40.0) return std::nullopt;
  FairwayChain chain;
  chain.gap = gap;
  // The centre is points[0] and the near end of the line points[1]; build_context relies on both
  // positions when it counts tees.
  chain.points.push_back(centre);
  chain.points.insert(chain.points.end(), line.begin(), line.end());
  chain.lines.push_back(line_index);
  for (int step = 0; step < 2; ++step) {
    const Point2 end = chain.points.back();
    const Point2 prev = chain.points[chain.points.size() - 2];
    const Point2 last_seg{end.x - prev.x, end.y - prev.y};
    std::optional<std::pair<std::size_t, bool>> best;
    double best_d = inf;
    for (std::size_t j = 0; j < ctx.centre_lines.size(); ++j) {
      if (std::find(chain.lines.begin(), chain.lines.end(), j) != chain.lines.end()) continue;
      for (bool rev : {false, true}) {
        const auto& cl = ctx.centre_lines[j];
        const Point2 s = rev ? cl.back() : cl.front();
        const Point2 e = rev ? cl.front() : cl.back();
        const double ds = dist(s, end);
        // A following line must start within 60 m of the chain's end, turn less than 60 degrees
        // from its last segment, and end more than 20 m farther from the green. The negated tests
        // also refuse NaN. The nearest start wins, and the first one found wins a tie.
        if (!(ds <= 60.0)) continue;
        if (!(angle_deg({e.x - s.x, e.y - s.y}, last_seg) < 60.0)) continue;
        if (!(dist(e, centre) > dist(end, centre) + 20.0)) continue;
        if (!best || ds < best_d) {
          best = std::pair{j, rev};
          best_d = ds;
        }
      }
    }
    if (!best) break;
    std::vector<Point2> add = ctx.centre_lines[best->first];
    if (best->second) std::reverse(add.begin(), add.end());
    chain.points.insert(chain.points.end(), add.begin(), add.end());
    chain.lines.push_back(best->first);
  }
  return chain;
}

// Douglas-Peucker: the point farthest from the chord splits the run if it exceeds the tolerance.
// The split point starts the second half, so dropping it from the first avoids a duplicate. For
// (0,0), (5,3), (10,0), a tolerance of 1 keeps all three points once simplify adds the last, and a
// tolerance of 4 keeps the two ends. The run must not be empty.
void simplify_into(std::span<const Point2> pts, double tol, std::vector<Point2>& out) {
  // Appends the simplified run without its last point.
  if (pts.size() < 3) {
    out.insert(out.end(), pts.begin(), pts.end() - 1);
    return;
  }
  std::size_t far = 0;
  double far_d = -1.0;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const double d = vask::geom::distance_to_segment(pts[i], pts.front(), pts.back());
    if (d >= far_d) {
      far_d = d;
      far = i;
    }
  }
  if (far_d <= tol) {
    out.push_back(pts.front());
    return;
  }
  simplify_into(pts.subspan(0, far + 1), tol, out);
  simplify_into(pts.subspan(far), tol, out);
}

}  // namespace

std::optional<std::size_t> cell_of(const PlayContext& context, Point2 p) {
  const auto& spec = context.flags.spec;
  const double c = std::floor((p.x - spec.min_x) / cell_m);
  const double r = std::floor((spec.max_y - p.y) / cell_m);
  // Rows count downwards from max_y. The left and top edges belong to the grid, the right and
  // bottom edges do not. The negated test also rejects NaN before the casts, where it would be
  // undefined.
  if (!(c >= 0.0 && r >= 0.0 && c < static_cast<double>(spec.width) && r < static_cast<double>(spec.height))) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(r) * spec.width + static_cast<std::size_t>(c);
}

// Inner rings are not measured: a point outside the area gets the distance to the nearest outer
// ring, or infinity if there is none.
double distance_to_area(const features::AreaFeature& area, Point2 p) {
  if (features::point_in_rings(area, p)) return 0.0;
  double best = inf;
  for (const auto& ring : area.outer) best = std::fmin(best, vask::geom::distance_to_ring(p, ring));
  return best;
}

// Entries of green_list are indices into features.greens and must be in range; a repeated entry
// would add its chains twice.
PlayContext build_context(const features::Features& features, std::vector<routing::TeeCandidate> tees,
                          std::span<const std::size_t> green_list) {
  PlayContext ctx;
  ctx.features = &features;
  // Fixed before synthetic tees are appended, so the first mapped_tee_count entries of tees remain
  // the mapped ones.
  ctx.mapped_tee_count = tees.size();
  ctx.tees = std::move(tees);

  Box box;
  for (std::size_t g : green_list) {
    for (Point2 p : features::largest_ring(features.greens[g])) box.add(p);
  }
  for (const auto& t : ctx.tees) box.add(t.pos);
  raster::GridSpec spec;
  spec.cell_size = cell_m;
  if (box.empty() || std::isnan(box.max_x) || std::isnan(box.max_y)) {
    spec.min_x = -150.0;
    spec.max_y = 152.0;
    spec.width = 151;
    spec.height = 151;
  } else {
    // Adds a 150 m margin and snaps outwards to even metres: a min_x of 10.5 gives -139.5, then
    // -140. The literal 2.0 must agree with cell_m, because width and height count cells of that
    // size.
    spec.min_x = 2.0 * std::floor((box.min_x - 150.0) / 2.0);
    spec.max_y = 2.0 * std::ceil((box.max_y + 150.0) / 2.0);
    spec.width = static_cast<std::uint64_t>(std::max(1.0, std::ceil((box.max_x + 150.0 - spec.min_x) / 2.0)));
    spec.height = static_cast<std::uint64_t>(std::max(1.0, std::ceil((spec.max_y - (box.min_y - 150.0)) / 2.0)));
  }
  ctx.flags.spec = spec;
  ctx.flags.values.assign(spec.width * spec.height, 0);
  auto paint = [&](const features::AreaFeature& a, std::uint8_t bit) {
    raster::rasterize_polygon(ctx.flags, a.outer, a.inner, bit);
  };
  for (const auto& a : features.golf_areas) paint(a, cell_golf);
  for (const auto& a : features.woods) paint(a, cell_wood);
  for (const auto& a : features.fairways) paint(a, cell_fairway);
  for (const auto& w : features.water) paint(w.area, cell_water);
  for (const auto& a : features.buildings) paint(a, cell_building);
  for (const auto& a : features.bunkers) paint(a, cell_bunker);

  ctx.green_grid.assign(spec.width * spec.height, no_green);
  for (std::size_t g = 0; g < features.greens.size(); ++g) {
    // Indices are stored in 16 bits and capped, so greens from 0xFFFE onwards share one value.
    fill_green_grid(ctx, features.greens[g], static_cast<std::uint16_t>(std::min<std::size_t>(g, 0xFFFE)));
  }
  for (const auto& g : features.greens) {
    // Done for unlisted greens too, so that centres and axes keep the same indices as
    // features.greens.
    const auto& ring = features::largest_ring(g);
    ctx.green_centres.push_back(green_centre(ring));
    ctx.green_axes.push_back(features::principal_axis(ring));
  }
  for (const auto& f : features.fairways) {
    // Fairways without a centre line are skipped, so an index into centre_lines is not a fairway
    // index.
    if (auto line = centre_line(features::largest_ring(f))) ctx.centre_lines.push_back(std::move(*line));
  }

  ctx.chains.assign(features.greens.size(), {});
  for (std::size_t g : green_list) {
    const auto& green = features.greens[g];
    for (std::size_t l = 0; l < ctx.centre_lines.size(); ++l) {
      for (bool rev : {false, true}) {
        if (auto chain = start_chain(ctx, green, ctx.green_centres[g], l, rev)) {
          ctx.chains[g].push_back(std::move(*chain));
        }
      }
    }
  }
  for (auto& list : ctx.chains) {
    for (auto& chain : list) {
      std::size_t n = 0;
      for (std::size_t t = 0; t < ctx.mapped_tee_count; ++t) {
        const Point2 p = ctx.tees[t].pos;
        // A mapped tee counts once if it is within 50 m of the chain's near end or 20 m of the
        // segment joining it to the green centre.
        if (dist(p, chain.points[1]) < 50.0 ||
            vask::geom::distance_to_segment(p, chain.points[0], chain.points[1]) < 20.0) {
          ++n;
        }
      }
      chain.tees_near_start = n;
    }
  }
  return ctx;
}

// Tries points 40 m and 90 m beyond each chain's far end, along its last segment. Call it once per
// context: the list of made points starts empty, so a second call would add the same tees again.
void add_synthetic_tees(PlayContext& context, std::span<const std::size_t> green_list) {
  std::vector<Point2> made;
  for (std::size_t g : green_list) {
    for (const FairwayChain& chain : context.chains[g]) {
      // Stricter than the 70 m allowed in start_chain: chains with a gap between 60 and 70 m stay
      // in the context but produce no tee.
      if (!(chain.gap <= 60.0)) continue;
      const Point2 end = chain.points.back();
      const Point2 prev = chain.points[chain.points.size() - 2];
      const double len = std::max(dist(end, prev), 1e-9);
      const Point2 u{(end.x - prev.x) / len, (end.y - prev.y) / len};
      const double chain_len = vask::geom::polyline_length(chain.points);
      for (double d : {40.0, 90.0}) {
        const Point2 p{end.x + d * u.x, end.y + d * u.y};
        // The length runs from the green centre to the new tee. A chain of 120 m fails at 160 and
        // passes at 210; one of 530 m passes at 570 and fails at 620.
        if (!(chain_len + d >= 200.0 && chain_len + d <= 600.0)) continue;
        const auto cell = cell_of(context, p);
        if (!cell) continue;
        const std::uint8_t f = context.flags.values[*cell];
        if ((f & cell_golf) == 0 || (f & (cell_water | cell_building)) != 0) continue;
        if (context.green_grid[*cell] != no_green) continue;
        bool ok = true;
        // Mapped tees need 60 m of clearance, tees made in this call only 25 m, which lets both
        // points of one chain stand 50 m apart.
        for (std::size_t t = 0; t < context.mapped_tee_count && ok; ++t) {
          if (dist(p, context.tees[t].pos) < 60.0) ok = false;
        }
        for (Point2 q : made) {
          if (dist(p, q) < 25.0) ok = false;
        }
        if (!ok) continue;
        made.push_back(p);
        context.tees.push_back(routing::TeeCandidate{std::nullopt, std::nullopt, p, 1.0});
      }
    }
  }
}

PlayContext hole_path(const features::Features& features, std::vector<routing::TeeCandidate> tees,
                      std::span<const std::size_t> green_list) {
  return build_context(features, std::move(tees), green_list);
}

void synthetic_tees(PlayContext& context, std::span<const std::size_t> green_list) {
  add_synthetic_tees(context, green_list);
}

// Cuts the ring into slices across its principal axis and joins the middles of the cuts. Gives
// none for fewer than three points, a length under 16 m along the axis, or fewer than two usable
// slices.
std::optional<std::vector<Point2>> centre_line(std::span<const Point2> ring) {
  const std::size_t n = ring.size();
  if (n < 3) return std::nullopt;
  Point2 m;
  for (Point2 p : ring) {
    m.x += p.x;
    m.y += p.y;
  }
  m.x /= static_cast<double>(n);
  m.y /= static_cast<double>(n);
  double e = 0.0, f = 0.0, h = 0.0;
  for (Point2 p : ring) {
    e += (p.x - m.x) * (p.x - m.x);
    f += (p.y - m.y) * (p.y - m.y);
    h += (p.x - m.x) * (p.y - m.y);
  }
  Point2 a;
  // Without correlation the axis is the coordinate with the larger spread; the general formula
  // could divide by a zero length here.
  if (std::abs(h) <= 1e-12) {
    a = e >= f ? Point2{1.0, 0.0} : Point2{0.0, 1.0};
  } else {
    // Larger eigenvalue of the scatter matrix, with eigenvector (lambda - f, h). For e = f = 5 and
    // h = 3, lambda is 8 and the axis (3, 3) runs at 45 degrees.
    const double lambda = (e + f) / 2.0 + std::sqrt(std::max(0.0, (e + f) * (e + f) / 4.0 + h * h - e * f));
    const double len = std::hypot(lambda - f, h);
    a = {(lambda - f) / len, h / len};
  }
  const Point2 b{-a.y, a.x};
  const Point2 o = vask::geom::polygon_centroid(ring);
  std::vector<double> along(n), across(n);
  double lo = nan, hi = nan;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 d{ring[i].x - o.x, ring[i].y - o.y};
    along[i] = d.x * a.x + d.y * a.y;
    across[i] = d.x * b.x + d.y * b.y;
    lo = std::fmin(lo, along[i]);
    hi = std::fmax(hi, along[i]);
  }
  const double span = hi - lo;
  if (!(span >= 16.0)) return std::nullopt;
  // Slices are at least 8 m long and sampled at their middles: a span of 30 gives 3 slices of 10,
  // cut at 5, 15 and 25 from the low end.
  const auto k = static_cast<std::size_t>(std::max(2.0, std::floor(span / 8.0)));
  std::vector<double> s_along, s_across;
  std::vector<double> xs;
  for (std::size_t i = 0; i < k; ++i) {
    const double t = lo + (static_cast<double>(i) + 0.5) * span / static_cast<double>(k);
    xs.clear();
    for (std::size_t v = 0; v < n; ++v) {
      const std::size_t w = (v + 1) % n;
      const double a0 = along[v], a1 = along[w];
      // The strict comparisons skip edges parallel to the cut, which keeps a1 - a0 away from zero.
      if ((a0 < t && a1 > t) || (a0 > t && a1 < t)) {
        xs.push_back(across[v] + (t - a0) / (a1 - a0) * (across[w] - across[v]));
      }
    }
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end());
    // A concave fairway can be cut into several pieces; the middle of the widest is used, the last
    // one on a tie.
    double best_w = -inf, mid = 0.0;
    for (std::size_t j = 0; j + 1 < xs.size(); j += 2) {
      const double wdt = xs[j + 1] - xs[j];
      if (wdt >= best_w) {
        best_w = wdt;
        mid = (xs[j] + xs[j + 1]) / 2.0;
      }
    }
    s_along.push_back(t);
    s_across.push_back(mid);
  }
  const std::size_t m_count = s_along.size();
  if (m_count < 2) return std::nullopt;
  std::vector<Point2> out;
  out.reserve(m_count);
  for (std::size_t i = 0; i < m_count; ++i) {
    // Smooths the offsets with weights 1, 2, 1, an end point standing in for its missing
    // neighbour: 0, 4, 0 becomes 1, 2, 1.
    const double prev = s_across[i == 0 ? 0 : i - 1];
    const double next = s_across[i + 1 == m_count ? i : i + 1];
    const double c = (2.0 * s_across[i] + prev + next) / 4.0;
    out.push_back({o.x + s_along[i] * a.x + c * b.x, o.y + s_along[i] * a.y + c * b.y});
  }
  return out;
}

Point2 green_centre(std::span<const Point2> ring) {
  const Point2 c = vask::geom::polygon_centroid(ring);
  if (ring.size() <= 2) return c;
  // The centroid of a curved green can fall outside it or close to its edge. In that case the
  // inside point farthest from the edge is taken from a 21 by 21 lattice over the box, or the
  // centroid again if no lattice point is inside.
  if (features::point_in_ring(ring, c) && vask::geom::distance_to_ring(c, ring) > 2.0) return c;
  Box box;
  for (Point2 p : ring) box.add(p);
  if (box.empty()) return c;
  std::optional<Point2> best;
  double best_d = -inf;
  for (int ix = 0; ix <= 20; ++ix) {
    for (int iy = 0; iy <= 20; ++iy) {
      const Point2 p{box.min_x + (box.max_x - box.min_x) * ix / 20.0, box.min_y + (box.max_y - box.min_y) * iy / 20.0};
      if (!features::point_in_ring(ring, p)) continue;
      const double d = vask::geom::distance_to_ring(p, ring);
      if (!best || d > best_d) {
        best = p;
        best_d = d;
      }
    }
  }
  return best ? *best : c;
}

std::vector<Point2> simplify(std::span<const Point2> points, double tolerance) {
  // Short inputs are returned unchanged, which also keeps an empty span out of simplify_into.
  if (points.size() < 3) return {points.begin(), points.end()};
  std::vector<Point2> out;
  simplify_into(points, tolerance, out);
  out.push_back(points.back());
  return out;
}

}  // namespace lindoveau::playline
