// Routes between shots: A* over a travel cost grid, line-of-sight smoothing,
// and the measured route that the traveller follows.
//
// The grid is the course's travel cost grid (`course::CostGrid`): cell
// (col, row) is centred at (west + col * step, south + row * step), rows
// grow northwards, costs are per metre and any non-finite cost is blocked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/course/walk.hpp"

namespace quorvane::travel {

using course::CostGrid;

struct Cell {
  std::uint64_t col = 0;
  std::uint64_t row = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A route ready for following: its points and their cumulative lengths.
struct Route {
  std::vector<Point2d> points;
  std::vector<double> lengths;
  double total() const { return lengths.empty() ? 0.0 : lengths.back(); }
  friend bool operator==(const Route&, const Route&) = default;
};

// Blocks the cells whose centre lies within r + step/2 of p.
void block_disc(CostGrid& grid, Point2d p, double r);

// Around every blocked cell that borders a free one, the free cells within
// `reach` get their cost multiplied by `factor` (blocked when it is infinite).
void inflate_obstacles(CostGrid& grid, double reach, float factor);

// The free cell nearest to (col, row) within `rings` square rings.
std::optional<Cell> nearest_free_cell(const CostGrid& grid, std::uint64_t col, std::uint64_t row,
                                      std::int64_t rings);

// A* from start to end; at least two points, smoothed twice; none when no
// cell nearer to the target than the start cell can be reached.
std::optional<std::vector<Point2d>> build_cart_path(const CostGrid& grid, Point2d start, Point2d end);

// Drops the points that a cheaper-or-equal straight leg can skip.
std::vector<Point2d> smooth_path(const CostGrid& grid, const std::vector<Point2d>& points);

Route path_length(std::vector<Point2d> points);
// The point at arc length s (clamped to the route); (0, 0) for an empty route.
Point2d path_point_at(const Route& route, double s);
// The arc length nearest to p, never below `hint`, looking at most 40 m ahead.
double path_project(const Route& route, Point2d p, double hint);

// One planning attempt over the course: the grid of the box around both
// points grown by `margin` (clipped to the surface map), with the trees
// blocked and, for the cart, obstacles inflated; then the search.
std::optional<std::vector<Point2d>> plan_attempt(const Course& course, bool cart, Point2d from, Point2d to,
                                                 double margin);

// The cost grid of one attempt (exposed for tests).
CostGrid attempt_grid(const Course& course, bool cart, Point2d from, Point2d to, double margin);

}  // namespace quorvane::travel
