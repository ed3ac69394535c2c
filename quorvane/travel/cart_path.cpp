/*
 * Finds a drivable or walkable route between two points of the course and measures positions along
 * it. attempt_grid lays a cost grid over the area, with an infinite cost for blocked cells;
 * build_cart_path searches it with A* and straightens the result with smooth_path. path_length
 * then adds running distances, which path_point_at and path_project use to turn a distance into a
 * point and a point into a distance. Grid positions are cell centres, so cell (0, 0) is centred on
 * (west, south).
 */
#include "quorvane/travel/cart_path.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace quorvane::travel {
namespace {

constexpr float inf_f = std::numeric_limits<float>::infinity();
constexpr double inf = std::numeric_limits<double>::infinity();

struct SCell {
  std::int64_t col = 0;
  std::int64_t row = 0;
};

// The signs are tested before the casts, because a negative index would turn into a huge unsigned
// one.
bool inside(const CostGrid& g, std::int64_t col, std::int64_t row) {
  return col >= 0 && row >= 0 && static_cast<std::uint64_t>(col) < g.columns &&
         static_cast<std::uint64_t>(row) < g.rows;
}

// Rows follow one another: with 10 columns, column 3 of row 2 is index 23.
std::size_t index_of(const CostGrid& g, std::uint64_t col, std::uint64_t row) { return col + g.columns * row; }

// A cell off the grid is not free, so callers may pass neighbour indices without checking them.
bool free_cell(const CostGrid& g, std::int64_t col, std::int64_t row) {
  return inside(g, col, row) &&
         std::isfinite(g.costs[index_of(g, static_cast<std::uint64_t>(col), static_cast<std::uint64_t>(row))]);
}

// The nearest cell's indices, halves rounded away from zero; saturated.
std::int64_t round_index(double v) {
  // NaN becomes an index outside the grid. Casting NaN or a value beyond the integer range would
  // be undefined, hence the limits below too.
  if (!(v == v)) return std::numeric_limits<std::int64_t>::min();
  const double r = std::round(v);
  if (r >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

SCell cell_of(const CostGrid& g, Point2d p) {
  return {round_index((p.x - g.west) / g.step), round_index((p.y - g.south) / g.step)};
}

// Needs at least one column and one row, as n - 1 would wrap at 0; both callers return early on an
// empty grid.
Cell clamp_cell(const CostGrid& g, SCell c) {
  const auto clamp = [](std::int64_t v, std::uint64_t n) -> std::uint64_t {
    if (v < 0) return 0;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(v), n - 1);
  };
  return {clamp(c.col, g.columns), clamp(c.row, g.rows)};
}

Point2d centre(const CostGrid& g, std::uint64_t col, std::uint64_t row) {
  return {g.west + static_cast<double>(col) * g.step, g.south + static_cast<double>(row) * g.step};
}

double dist(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The cost at a point: its cell's, or blocked outside the grid.
float cost_at(const CostGrid& g, Point2d p) {
  const SCell c = cell_of(g, p);
  if (!inside(g, c.col, c.row)) return inf_f;
  return g.costs[index_of(g, static_cast<std::uint64_t>(c.col), static_cast<std::uint64_t>(c.row))];
}

}  // namespace

void block_disc(CostGrid& grid, Point2d p, double r) {
  if (grid.columns == 0 || grid.rows == 0) return;
  // Half a cell is added because cells are judged by their centres. A radius of 0.82 with a step
  // of 1.5 gives R = 1.57 and a search of 2 cells each way.
  const double R = r + grid.step / 2.0;
  const auto n = static_cast<std::int64_t>(std::ceil(R / grid.step));
  const Cell c = clamp_cell(grid, cell_of(grid, p));
  // p may lie off the grid while its disc still reaches in. The scan starts from the closest cell
  // inside, and is dropped if even that one is too far away.
  if (dist(p, centre(grid, c.col, c.row)) > R + grid.step) return;
  for (std::int64_t dr = -n; dr <= n; ++dr) {
    for (std::int64_t dc = -n; dc <= n; ++dc) {
      const std::int64_t col = static_cast<std::int64_t>(c.col) + dc;
      const std::int64_t row = static_cast<std::int64_t>(c.row) + dr;
      if (!inside(grid, col, row)) continue;
      const auto uc = static_cast<std::uint64_t>(col);
      const auto ur = static_cast<std::uint64_t>(row);
      if (dist(p, centre(grid, uc, ur)) <= R) grid.costs[index_of(grid, uc, ur)] = inf_f;
    }
  }
}

void inflate_obstacles(CostGrid& grid, double reach, float factor) {
  const double nd = std::ceil(reach / grid.step);
  // Written as a negation so that a NaN is refused as well as a reach of zero or less.
  if (!(nd >= 1.0)) return;
  const auto n = static_cast<std::int64_t>(nd);
  const std::size_t count = grid.costs.size();
  // The blocked cells are recorded before any cost changes, so the widening spreads from the
  // original obstacles only. Collecting targets in marked first means a cell near several
  // obstacles is multiplied once, not once per obstacle.
  std::vector<bool> blocked(count);
  for (std::size_t i = 0; i < count; ++i) blocked[i] = !std::isfinite(grid.costs[i]);
  std::vector<bool> marked(count, false);
  const auto cols = static_cast<std::int64_t>(grid.columns);
  const auto rows = static_cast<std::int64_t>(grid.rows);
  const auto is_blocked = [&](std::int64_t c, std::int64_t r) {
    return blocked[static_cast<std::size_t>(c + cols * r)];
  };
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < cols; ++c) {
      if (!is_blocked(c, r)) continue;
      // Only blocked cells with a free direct neighbour are spread from. Cells deeper inside an
      // obstacle are farther from the free ones, so they would add nothing but work.
      const bool edge = (c > 0 && !is_blocked(c - 1, r)) || (c + 1 < cols && !is_blocked(c + 1, r)) ||
                        (r > 0 && !is_blocked(c, r - 1)) || (r + 1 < rows && !is_blocked(c, r + 1));
      if (!edge) continue;
      for (std::int64_t dr = -n; dr <= n; ++dr) {
        for (std::int64_t dc = -n; dc <= n; ++dc) {
          const std::int64_t mc = c + dc;
          const std::int64_t mr = r + dr;
          if (mc < 0 || mr < 0 || mc >= cols || mr >= rows) continue;
          // Keeps a round shape out of the square scan. With reach 2.5 and step 1.5, a diagonal
          // neighbour at 2.12 is marked and a cell two steps away at 3.0 is not.
          if (std::sqrt(static_cast<double>(dr * dr + dc * dc)) * grid.step > reach) continue;
          marked[static_cast<std::size_t>(mc + cols * mr)] = true;
        }
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!marked[i] || blocked[i]) continue;
    if (std::isinf(factor)) {
      grid.costs[i] = inf_f;
    } else {
      grid.costs[i] *= factor;
    }
  }
}

// Searches square rings outward from the given cell and compares real distances, since the first
// hit need not be the closest. Returns nothing if no free cell lies within the given number of
// rings; below 1 only the cell itself is tried.
std::optional<Cell> nearest_free_cell(const CostGrid& grid, std::uint64_t col, std::uint64_t row,
                                      std::int64_t rings) {
  const auto c0 = static_cast<std::int64_t>(col);
  const auto r0 = static_cast<std::int64_t>(row);
  if (free_cell(grid, c0, r0)) return Cell{col, row};
  if (rings < 1) return std::nullopt;
  std::optional<Cell> held;
  std::int64_t held_d2 = 0;
  const std::int64_t limit = std::max<std::int64_t>(
      rings, static_cast<std::int64_t>(std::max(grid.columns, grid.rows)) + 1);
  for (std::int64_t i = 1; i <= limit; ++i) {
    for (std::int64_t dr = -i; dr <= i; ++dr) {
      const bool full = dr == -i || dr == i;
      // The top and bottom rows of a ring are walked in full; on the rows between, the step of 2 *
      // i jumps from the left side to the right.
      for (std::int64_t dc = -i; dc <= i; dc += full ? 1 : 2 * i) {
        if (!free_cell(grid, c0 + dc, r0 + dr)) continue;
        const std::int64_t d2 = dc * dc + dr * dr;
        // The strict comparison keeps the first of equally near cells, so ties go to the lower
        // row, then the lower column.
        if (!held || d2 < held_d2) {
          held = Cell{static_cast<std::uint64_t>(c0 + dc), static_cast<std::uint64_t>(r0 + dr)};
          held_d2 = d2;
        }
      }
    }
    // Cells of ring i are at least i away, so once i * i reaches the held squared distance no
    // later ring can win. A hit at (3, 3) has 18, so ring 4 is still searched: a cell straight
    // ahead there has 16 and takes over.
    if (held && (i >= rings || i * i >= held_d2)) return held;
    if (!held && i >= rings) return std::nullopt;
  }
  return held;
}

std::optional<std::vector<Point2d>> build_cart_path(const CostGrid& grid, Point2d start, Point2d end) {
  if (grid.columns == 0 || grid.rows == 0 || grid.costs.size() != grid.columns * grid.rows) return std::nullopt;
  const double cell = grid.step;
  // Search radius in cells for a free start: 30 divided by the cell size, at least 4. A step of
  // 1.5 gives 20 rings, and the end is allowed twice that.
  const auto k = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(30.0 / cell)), 4);
  const SCell start_raw = cell_of(grid, start);
  const SCell end_raw = cell_of(grid, end);
  const Cell start_c = clamp_cell(grid, start_raw);
  const Cell end_c = clamp_cell(grid, end_raw);
  const auto s = nearest_free_cell(grid, start_c.col, start_c.row, k);
  if (!s) return std::nullopt;
  const auto g = nearest_free_cell(grid, end_c.col, end_c.row, 2 * k);
  if (!g) return std::nullopt;

  // exact means the end's own cell is free and can be reached itself.
  bool exact = inside(grid, end_raw.col, end_raw.row) && static_cast<std::uint64_t>(end_raw.col) == g->col &&
               static_cast<std::uint64_t>(end_raw.row) == g->row;
  Point2d target = end;
  double tau = 0.0;
  if (!exact) {
    // With a blocked end, the search aims at its cell's centre and accepts a stop within tau. If
    // the nearest free cell is 3 away, tau is 9, which leaves room to stop on another side of the
    // obstacle.
    target = centre(grid, end_c.col, end_c.row);
    tau = dist(centre(grid, g->col, g->row), target) + 6.0;
  }
  // The cheapest finite cost scales the estimate h below, so that distance is not priced higher
  // than the best ground in the grid.
  double m = inf;
  for (const float c : grid.costs) {
    if (std::isfinite(c)) m = std::min(m, static_cast<double>(c));
  }
  if (std::isfinite(m)) m = std::max(m, 0.001);

  const std::size_t count = grid.costs.size();
  std::vector<double> so_far(count, inf);
  std::vector<std::uint64_t> parent(count, std::numeric_limits<std::uint64_t>::max());
  std::vector<bool> closed(count, false);
  const auto cols = grid.columns;
  const auto h = [&](std::uint64_t col, std::uint64_t row) {
    const double dc = std::abs(static_cast<double>(col) - static_cast<double>(end_c.col));
    const double dr = std::abs(static_cast<double>(row) - static_cast<double>(end_c.row));
    // Length of the shortest eight-way walk: 5 columns and 2 rows make 5 + 0.414 × 2 = 5.83 cells.
    // tau is taken off because an inexact search may stop that far short of the end.
    return std::max(0.0, (std::max(dc, dr) + 0.41421356237309515 * std::min(dc, dr)) * cell - tau) * m;
  };
  using Entry = std::pair<double, std::uint64_t>;
  // priority_queue puts the largest entry on top, so the comparison is reversed to get the
  // cheapest first. Equal estimates go to the lower index, which makes the route repeatable.
  const auto later = [](const Entry& a, const Entry& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second > b.second;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
  const std::uint64_t s_index = index_of(grid, s->col, s->row);
  const std::uint64_t g_index = index_of(grid, g->col, g->row);
  so_far[s_index] = 0.0;
  open.push({h(s->col, s->row), s_index});
  std::uint64_t nearest = s_index;
  double nearest_d = dist(centre(grid, s->col, s->row), target);
  std::optional<std::uint64_t> found;

  static constexpr std::int64_t steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  while (!open.empty()) {
    const std::uint64_t ci = open.top().second;
    open.pop();
    // A cell whose cost improves is pushed again and its old entry stays in the queue; the
    // outdated one is dropped here.
    if (closed[ci]) continue;
    const std::uint64_t col = ci % cols;
    const std::uint64_t row = ci / cols;
    const auto sc = static_cast<std::int64_t>(col);
    const auto sr = static_cast<std::int64_t>(row);
    const Point2d here = centre(grid, col, row);
    if (exact) {
      if (ci == g_index) {
        found = ci;
        break;
      }
    } else if (dist(here, target) <= tau) {
      // An inexact stop must touch a blocked cell inside the grid, so the route ends at the edge
      // of the obstacle and not somewhere on open ground. The grid's border does not count.
      const bool borders = (inside(grid, sc - 1, sr) && !free_cell(grid, sc - 1, sr)) ||
                           (inside(grid, sc + 1, sr) && !free_cell(grid, sc + 1, sr)) ||
                           (inside(grid, sc, sr - 1) && !free_cell(grid, sc, sr - 1)) ||
                           (inside(grid, sc, sr + 1) && !free_cell(grid, sc, sr + 1));
      if (borders) {
        found = ci;
        break;
      }
    }
    closed[ci] = true;
    const double d = dist(here, target);
    // Remembers the closest cell reached so far, as a fallback when the end turns out to be cut
    // off.
    if (d < nearest_d) {
      nearest_d = d;
      nearest = ci;
    }
    const double cost_here = grid.costs[ci];
    for (const auto& st : steps) {
      const std::int64_t nc = sc + st[0];
      const std::int64_t nr = sr + st[1];
      if (!free_cell(grid, nc, nr)) continue;
      const std::uint64_t ni = index_of(grid, static_cast<std::uint64_t>(nc), static_cast<std::uint64_t>(nr));
      if (closed[ni]) continue;
      const bool diagonal = st[0] != 0 && st[1] != 0;
      // A diagonal step needs both cells beside it free; otherwise the route would cut the corner
      // of an obstacle.
      if (diagonal && (!free_cell(grid, nc, sr) || !free_cell(grid, sc, nr))) continue;
      const double len = diagonal ? std::sqrt(2.0) * cell : cell;
      // A step costs the mean of its two cells times its length. Costs 1 and 3 with a cell of 1.5
      // give 2 × 1.5 = 3 straight and about 4.24 diagonally.
      const double candidate = so_far[ci] + (cost_here + static_cast<double>(grid.costs[ni])) / 2.0 * len;
      if (candidate < so_far[ni]) {
        so_far[ni] = candidate;
        parent[ni] = ci;
        open.push({candidate + h(static_cast<std::uint64_t>(nc), static_cast<std::uint64_t>(nr)), ni});
      }
    }
  }
  // The queue ran dry, so the route goes to the closest cell reached, or there is none if nothing
  // was closer than the start. Clearing exact keeps the unreachable end from being attached as the
  // last point.
  if (!found) {
    if (nearest == s_index) return std::nullopt;
    found = nearest;
    exact = false;
  }

  std::vector<Point2d> route;
  // Follows the parents from the last cell back to the start, whose own parent is never set; the
  // test for s_index has to come before the next step.
  for (std::uint64_t i = *found;; i = parent[i]) {
    route.push_back(centre(grid, i % cols, i / cols));
    if (i == s_index) break;
  }
  std::reverse(route.begin(), route.end());
  // The true start replaces the cell centre only if its own cell is free. Otherwise the route
  // begins at the free cell found near it.
  if (free_cell(grid, start_raw.col, start_raw.row) && dist(route.front(), start) <= 1.5 * cell) {
    route.front() = start;
  }
  if (exact) route.back() = end;
  // Start and end in one cell give a single point; doubling it keeps at least one segment, of
  // length zero, in the route.
  if (route.size() == 1) route.push_back(route.front());
  // The second pass works on the thinned list, where the same look-ahead of 80 points reaches
  // farther and can join more legs.
  return smooth_path(grid, smooth_path(grid, route));
}

// Drops points by replacing stretches of the route with straight legs that stay free and cost
// about the same. The first and last points are kept.
std::vector<Point2d> smooth_path(const CostGrid& grid, const std::vector<Point2d>& points) {
  if (points.size() < 3) return points;
  const double q = 0.35 * grid.step;
  struct Leg {
    bool blocked;
    double cost;
  };
  const auto leg = [&](Point2d a, Point2d b) -> Leg {
    const double L = dist(a, b);
    // Samples lie at most 0.35 of a cell apart, up to the cap on their number. At least one
    // interval is used, so a leg of length zero doesn't divide by zero.
    const double jd = std::max(1.0, std::ceil(L / q));
    const auto j = static_cast<std::uint64_t>(std::min(jd, 1.0e9));
    double cost = 0.0;
    for (std::uint64_t i = 0; i <= j; ++i) {
      const double f = static_cast<double>(i) / static_cast<double>(j);
      const float c = cost_at(grid, {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
      // A blocked leg gets a finite price of 10 per unit of length, because an infinite one would
      // spoil all later running sums in C.
      if (!std::isfinite(c)) return {true, 10.0 * L};
      // The last sample is checked for blocking but not priced; j samples already cover the whole
      // length.
      if (i < j) cost += static_cast<double>(c) * L / static_cast<double>(j);
    }
    return {false, cost};
  };
  const std::size_t last = points.size() - 1;
  std::vector<double> C(points.size(), 0.0);
  for (std::size_t i = 1; i <= last; ++i) C[i] = C[i - 1] + leg(points[i - 1], points[i]).cost;
  std::vector<Point2d> out{points.front()};
  std::size_t i = 0;
  while (i < last) {
    std::size_t next = i + 1;
    if (i + 1 != last) {
      // Tries the farthest point first, so the first acceptable leg is the longest. It may cost 1
      // % plus 0.05 more than the original stretch: a stretch of 20 accepts up to 20.25, which
      // keeps the route from leaving cheap ground for a shortcut.
      for (std::size_t k = std::min(last, i + 80); k >= i + 2; --k) {
        const Leg l = leg(points[i], points[k]);
        if (!l.blocked && l.cost <= 1.01 * (C[k] - C[i]) + 0.05) {
          next = k;
          break;
        }
      }
    }
    // Without a shortcut next is simply the following point, so the loop moves on each time.
    out.push_back(points[next]);
    i = next;
  }
  return out;
}

Route path_length(std::vector<Point2d> points) {
  Route r;
  r.lengths.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // lengths[i] is the distance from the start to point i, beginning at 0 and never decreasing.
    // The lookups below rely on that order and on both lists having the same size.
    r.lengths.push_back(i == 0 ? 0.0 : r.lengths[i - 1] + dist(points[i - 1], points[i]));
  }
  r.points = std::move(points);
  return r;
}

Point2d path_point_at(const Route& route, double s) {
  if (route.points.empty()) return {0.0, 0.0};
  // Distances before the start or past the end are pulled onto the route. With lengths 0, 10 and
  // 14, s = 12 falls halfway along the second segment.
  s = std::clamp(s, 0.0, route.total());
  for (std::size_t i = 0; i + 1 < route.points.size(); ++i) {
    if (s <= route.lengths[i + 1]) {
      // The lower bound avoids dividing by zero when two points coincide.
      const double t = (s - route.lengths[i]) / std::max(route.lengths[i + 1] - route.lengths[i], 1e-9);
      const Point2d a = route.points[i];
      const Point2d b = route.points[i + 1];
      return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
  }
  return route.points.back();
}

// Finds how far along the route p is, given the earlier progress hint. Only segments from about 1
// behind the hint to 40 ahead are compared, so a route that passes close to itself doesn't make
// the progress jump to a distant part.
double path_project(const Route& route, Point2d p, double hint) {
  if (route.points.size() < 2) return hint;
  std::size_t i = 0;
  const std::size_t segments = route.points.size() - 1;
  while (i < segments && route.lengths[i + 1] < hint - 1.0) ++i;
  // The hint is already more than 1 past the end of the route, so there is nothing left to
  // compare.
  if (i == segments) return hint;
  double best = inf;
  double candidate = hint;
  for (; i < segments; ++i) {
    if (route.lengths[i] > hint + 40.0) break;
    const Point2d a = route.points[i];
    const Point2d b = route.points[i + 1];
    const double abx = b.x - a.x;
    const double aby = b.y - a.y;
    // A zero-length segment gets a tiny divisor, which makes t 0 and measures the distance to its
    // first point.
    const double len2 = std::max(abx * abx + aby * aby, 1e-12);
    const double t = std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / len2, 0.0, 1.0);
    const double d = dist(p, {a.x + t * abx, a.y + t * aby});
    if (d < best) {
      best = d;
      candidate = route.lengths[i] + t * std::sqrt(len2);
    }
  }
  // Progress never goes backward: if p projects to 12 and the hint is 15, the result stays 15.
  return std::max(candidate, hint);
}

CostGrid attempt_grid(const Course& course, bool cart, Point2d from, Point2d to, double margin) {
  // The area is the box around both points, widened by margin and cut to the course.
  const double x0 = std::max(std::min(from.x, to.x) - margin, course.west);
  const double x1 = std::min(std::max(from.x, to.x) + margin, course.east());
  const double y0 = std::max(std::min(from.y, to.y) - margin, course.south());
  const double y1 = std::min(std::max(from.y, to.y) + margin, course.north);
  // The cell grows by half until the grid has at most 1,500,000 cells. A 3000 by 2000 area on foot
  // goes from 1.0 to 1.5 to 2.25, ending near 1,185,000.
  double cell = cart ? 1.5 : 1.0;
  while ((x1 - x0) / cell * ((y1 - y0) / cell) > 1'500'000.0) cell *= 1.5;
  const course::CostGridParams params{cart, cell, cart ? 0.35 : 0.8, cart ? 5.0 : 2.0};
  // The upper bounds leave the area at least one cell wide and high, even when cutting to the
  // course has emptied the box.
  CostGrid grid = course::surface_cost_grid(x0, y0, std::max(x1, x0 + cell), std::max(y1, y0 + cell), cell,
                                            params, course);
  const double tree_r = cart ? 0.82 : 0.57;
  // Trees are looked up 2 beyond the area because one standing just outside can still block cells
  // at its border.
  for (const vask::TreeInstance* tree : course.obstacles_near(x0 - 2.0, y0 - 2.0, x1 + 2.0, y1 + 2.0)) {
    block_disc(grid, {tree->position.x, tree->position.y}, tree_r);
  }
  if (cart) {
    inflate_obstacles(grid, 0.9, inf_f);
    // Doubles the cost near obstacles, so the cart keeps its distance where there is room but can
    // still pass where there isn't. The trees have to be blocked before this, since the widening
    // starts from blocked cells.
    inflate_obstacles(grid, 2.5, 2.0f);
  }
  return grid;
}

// An empty result means no route within this margin. A larger margin gives the search room for a
// wider detour, at the price of a bigger or coarser grid.
std::optional<std::vector<Point2d>> plan_attempt(const Course& course, bool cart, Point2d from, Point2d to,
                                                 double margin) {
  const CostGrid grid = attempt_grid(course, cart, from, to, margin);
  return build_cart_path(grid, from, to);
}

}  // namespace quorvane::travel
