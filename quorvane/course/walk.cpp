/*
 * Computes single walking steps and travel-cost grids from a course's surface codes and heights. A
 * step tries the full move, then an east-west slide, then a north-south slide; the result is
 * pushed out of the obstacle discs and checked again before it is accepted. The grid takes a base
 * cost per node, refuses nodes whose footprint touches a forbidden surface, and scales the rest by
 * slope. Neither keeps state between calls.
 */
#include "quorvane/course/walk.hpp"

#include <cmath>
#include <limits>

#include "common/saturating_cast.hpp"

namespace quorvane::inline course {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

// Largest cost grid built, in nodes; larger requests (or a step that is not a
// positive finite number) give an empty grid instead of exhausting memory.
constexpr std::uint64_t max_cost_nodes = std::uint64_t{1} << 26;

bool walkable(const Course& course, double x, double y) {
  // Tested first, so a point off the grid is refused whatever code would be read there.
  if (!course.inside_grid(x, y)) return false;
  const std::uint8_t code = course.surface_code_at(x, y);
  return code != 6 && code != 10;
}

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// Must agree with the infinite entries of the table in base_travel_cost: 6 and 10 for both modes,
// 3 and 5 for the cart.
bool footprint_refused(std::uint8_t code, bool cart) {
  if (code == 6 || code == 10) return true;
  return cart && (code == 3 || code == 5);
}

}  // namespace

Point2d walk_step(Point2d current, Point2d proposed, double margin, double radius,
                  const Course& course, std::span<const Point2d> obstacle_centres) {
  const double dx = proposed.x - current.x;
  const double dy = proposed.y - current.y;
  const double len = std::hypot(dx, dy);
  // Written as a negation so that a NaN length also returns here, and the divisions by len below
  // never see zero.
  if (!(len >= 1e-9)) return current;

  // If no move is accepted this stays at `current`, yet it still goes through the obstacle push
  // below.
  Point2d candidate = current;
  const bool x_in = course.west <= proposed.x && proposed.x <= course.east();
  const bool cy_in = course.south() <= current.y && current.y <= course.north;
  const bool cx_in = course.west <= current.x && current.x <= course.east();
  const bool y_in = course.south() <= proposed.y && proposed.y <= course.north;
  // The point `margin` beyond the target must be free too: going from x = 9 to 9.8 with margin 0.3
  // also tests 10.1.
  if (walkable(course, proposed.x, proposed.y) &&
      walkable(course, proposed.x + margin * dx / len, proposed.y + margin * dy / len)) {
    candidate = proposed;
  } else if (std::abs(dx) > 1e-9 && x_in && cy_in && walkable(course, proposed.x, current.y) &&
             walkable(course, proposed.x + margin * sign(dx), current.y)) {
    candidate = Point2d{proposed.x, current.y};
  } else if (std::abs(dy) > 1e-9 && cx_in && y_in && walkable(course, current.x, proposed.y) &&
             walkable(course, current.x, proposed.y + margin * sign(dy))) {
    // From (8, 5) toward (10.5, 6) with water at x 10 to 11, the walker ends at (8, 6).
    candidate = Point2d{current.x, proposed.y};
  }

  const double clear = margin + radius;
  for (const Point2d& o : obstacle_centres) {
    const double ox = candidate.x - o.x;
    const double oy = candidate.y - o.y;
    const double d = std::hypot(ox, oy);
    if (d < clear) {
      // Moves the point out to the clearance circle: with clear = 0.52 and a trunk at x = 10, 9.9
      // becomes 9.48. At the centre itself there is no direction to push.
      candidate = d < 1e-6 ? current : Point2d{o.x + ox / d * clear, o.y + oy / d * clear};
    }
  }

  if (!walkable(course, candidate.x, candidate.y)) return current;
  // A push away from one obstacle can land too near another. The 1e-6 tolerance accepts points
  // placed on the circle up to rounding.
  for (const Point2d& o : obstacle_centres) {
    if (std::hypot(candidate.x - o.x, candidate.y - o.y) < clear - 1e-6) return current;
  }
  return candidate;
}

float base_travel_cost(std::uint8_t code, bool cart) {
  struct Costs {
    float walk, cart;
  };
  // Indexed by surface code, so the row order matters. Codes from 12 up take the fallback below.
  static constexpr Costs table[] = {
      {1.6f, 1.8f},  {1.2f, 1.15f}, {1.0f, 1.0f}, {1.5f, inf},  {1.0f, 2.5f},
      {5.0f, inf},   {inf, inf},    {1.0f, 0.35f}, {1.05f, 6.0f}, {1.8f, 3.0f},
      {inf, inf},    {1.0f, 1.0f},
  };
  if (code < std::size(table)) return cart ? table[code].cart : table[code].walk;
  return cart ? 2.0f : 1.5f;
}

CostGrid surface_cost_grid(double west, double south, double east, double north, double step,
                           const CostGridParams& params, const Course& course) {
  CostGrid grid;
  grid.west = west;
  grid.south = south;
  grid.step = step;
  if (!std::isfinite(step) || !(step > 0.0)) return grid;
  // One node more than the number of steps: 0 to 10 with step 10 gives 2 columns, and 0 to 25
  // gives 4, the last one at 30, past the edge.
  const auto columns =
      std::max<std::uint64_t>(common::saturating_cast<std::uint64_t>(std::ceil((east - west) / step)), 1) + 1;
  const auto rows =
      std::max<std::uint64_t>(common::saturating_cast<std::uint64_t>(std::ceil((north - south) / step)), 1) + 1;
  // Each side is checked first, which keeps the product within 2^52.
  if (columns > max_cost_nodes || rows > max_cost_nodes || columns * rows > max_cost_nodes) {
    return grid;
  }
  grid.columns = columns;
  grid.rows = rows;
  grid.costs.resize(columns * rows);

  const double s = params.footprint;
  const double e = s / 2.0;
  // Just under half the footprint, so corners stay off the cell edges: at x = 10 with a 1 m
  // footprint they read 9.51 and 10.49.
  const double q = 0.49 * s;
  for (std::uint64_t j = 0; j < rows; ++j) {
    const double y = south + static_cast<double>(j) * step;
    for (std::uint64_t k = 0; k < columns; ++k) {
      const double x = west + static_cast<double>(k) * step;
      float cost = base_travel_cost(course.surface_code_at(x, y), params.cart);
      if (cost != inf) {
        const std::uint8_t corners[4] = {
            course.surface_code_at(x - q, y - q), course.surface_code_at(x + q, y - q),
            course.surface_code_at(x - q, y + q), course.surface_code_at(x + q, y + q)};
        for (const std::uint8_t code : corners) {
          if (footprint_refused(code, params.cart)) cost = inf;
        }
      }
      if (cost != inf) {
        // Central difference: the two heights are taken half a footprint either side, hence s
        // apart.
        const double gx = (course.height_at(x + e, y) - course.height_at(x - e, y)) / s;
        const double gy = (course.height_at(x, y + e) - course.height_at(x, y - e)) / s;
        const double g = std::sqrt(gx * gx + gy * gy);
        if (g > params.max_slope) {
          cost = inf;
        } else {
          // A slope of 0.1 with weight 2 multiplies the cost by 1.2.
          const double factor = 1.0 + g * params.slope_weight;
          cost *= static_cast<float>(factor);
        }
      }
      grid.costs[j * columns + k] = cost;
    }
  }
  return grid;
}

}  // namespace quorvane::course
