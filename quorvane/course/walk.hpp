// Moving over the course on foot or by cart: one walking step that refuses
// water and buildings and keeps clear of trunks, and the travel-cost grid on
// which travel plans its path.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quorvane/course/course.hpp"

namespace quorvane::inline course {

// One step of a walker from `current` toward `proposed`. `margin` is the
// look-ahead and clearance (m), `radius` the obstacles' radius (m). Returns
// the new position, or `current` when the walker cannot move.
Point2d walk_step(Point2d current, Point2d proposed, double margin, double radius,
                  const Course& course, std::span<const Point2d> obstacle_centres);

struct CostGridParams {
  bool cart = false;          // false: walking
  double footprint = 1.0;     // size of the walker or cart, m
  double max_slope = 1.0;     // largest usable slope (tangent)
  double slope_weight = 0.0;  // cost factor per unit of slope
};

// Travel costs over a rectangle: node (k, j) stands at (west + k * step,
// south + j * step) and is stored at j * columns + k (row 0 is the southern
// row). +inf marks a node that cannot be used.
struct CostGrid {
  std::vector<float> costs;
  double west = 0.0;
  double south = 0.0;
  double step = 1.0;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
};

// Base cost of a surface code for walking or for the cart.
float base_travel_cost(std::uint8_t code, bool cart);

CostGrid surface_cost_grid(double west, double south, double east, double north, double step,
                           const CostGridParams& params, const Course& course);

}  // namespace quorvane::course
