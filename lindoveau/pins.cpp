/*
 * Chooses four hole positions on a green from its outline, the direction of play and the mapped
 * pins. place_pins builds a frame along and across the play around the green's reference point,
 * sets one candidate per day in it, and hands them to finish_pins, which pulls each one inside.
 * The reference point is both the origin of the frame and the point that candidates retreat to.
 */
#include "lindoveau/pins.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vask/geom.hpp"

namespace lindoveau::infer {

namespace geom = vask::geom;

Point2 green_reference(std::span<const Point2> green) {
  const Point2 c = geom::polygon_centroid(green);
  // The centroid of a crescent-shaped green can fall outside it, hence the containment test.
  if (green.size() < 3 || !geom::polygon_contains(green, c)) return interior_point(green);
  return c;
}

Point2 interior_point(std::span<const Point2> polygon) {
  const Point2 centroid = geom::polygon_centroid(polygon);
  if (polygon.size() < 3) return centroid;
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = min_x;
  double max_x = -min_x;
  double max_y = -min_x;
  for (const Point2& p : polygon) {
    if (std::isfinite(p.x)) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
    }
    if (std::isfinite(p.y)) {
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
  }
  // Still inverted bounds mean that no x or no y was finite, so there is no box to sample.
  if (!(min_x <= max_x) || !(min_y <= max_y)) return centroid;
  std::optional<Point2> best;
  double best_distance = -1.0;
  // Tries 25 by 25 points over the bounding box and keeps the one farthest from the outline. A
  // shape so thin that every sample misses it gets its centroid.
  for (int i = 0; i <= 24; ++i) {
    for (int j = 0; j <= 24; ++j) {
      const Point2 p{min_x + i * (max_x - min_x) / 24.0, min_y + j * (max_y - min_y) / 24.0};
      if (!geom::polygon_contains(polygon, p)) continue;
      const double d = geom::distance_to_ring(p, polygon);
      if (!best || d > best_distance) {
        best = p;
        best_distance = d;
      }
    }
  }
  return best.value_or(centroid);
}

std::optional<Point2> inner_point_on_segment(Point2 start, std::span<const Point2> polygon, Point2 end,
                                             double margin) {
  if (polygon.size() < 3) return std::nullopt;
  // Starting at t = 0 leaves a good candidate where it is; otherwise it moves in steps of a
  // twentieth. With 10 m between start and end, that is 0.5 m a step.
  for (int k = 0; k <= 20; ++k) {
    const double t = k / 20.0;
    const Point2 p{start.x + t * (end.x - start.x), start.y + t * (end.y - start.y)};
    if (geom::polygon_contains(polygon, p) && geom::distance_to_ring(p, polygon) >= margin) return p;
  }
  return std::nullopt;
}

std::vector<InferredPin> finish_pins(std::span<const PinCandidate> candidates, std::span<const Point2> green,
                                     Point2 centre, double margin, std::optional<Point2> mapped) {
  std::vector<InferredPin> pins;
  pins.reserve(candidates.size());
  for (const PinCandidate& c : candidates) {
    // The mapped position is taken as it is, without the margin.
    if (c.day == vask::PinDay::Thursday && mapped) {
      pins.push_back({*mapped, c.day, vask::Provenance::Osm});
      continue;
    }
    const Point2 pos = inner_point_on_segment(c.pos, green, centre, margin).value_or(centre);
    pins.push_back({pos, c.day, vask::Provenance::Estimated});
  }
  return pins;
}

std::vector<InferredPin> place_pins(std::span<const Point2> green, Point2 approach, std::span<const Point2> mapped) {
  const Point2 c = green_reference(green);
  const double dx = c.x - approach.x;
  const double dy = c.y - approach.y;
  // The floor avoids a division by zero when approach and reference coincide; u is then zero and
  // all candidates fall on the reference point.
  const double len = std::max(std::hypot(dx, dy), 1e-9);
  const Point2 u{dx / len, dy / len};
  const Point2 n{-u.y, u.x};

  const double inf = std::numeric_limits<double>::infinity();
  double back = -inf, front = inf, left = -inf, right = inf;
  for (const Point2& v : green) {
    // a grows away from the approach and b to the left of play, so front and right are normally
    // negative.
    const double a = (v.x - c.x) * u.x + (v.y - c.y) * u.y;
    const double b = (v.x - c.x) * n.x + (v.y - c.y) * n.y;
    if (!std::isnan(a)) {
      back = std::max(back, a);
      front = std::min(front, a);
    }
    if (!std::isnan(b)) {
      left = std::max(left, b);
      right = std::min(right, b);
    }
  }
  if (back == -inf) back = front = 0.0;
  if (left == -inf) left = right = 0.0;

  const double width = left - right;
  const double depth = back - front;
  // A quarter of the smaller dimension, held between 1 and 3: a green 20 by 16 gives 4, cut to 3,
  // and one 8 wide and 12 deep gives 2.
  double margin = std::isnan(width) ? depth : std::min(width, depth);
  margin = std::isnan(margin) ? 1.0 : std::clamp(margin * 0.25, 1.0, 3.0);

  auto at = [&](double alpha, double beta) {
    return Point2{c.x + alpha * u.x + beta * n.x, c.y + alpha * u.y + beta * n.y};
  };
  const PinCandidate candidates[4] = {
      {vask::PinDay::Thursday, at(0.25 * front, 0.15 * left)},
      {vask::PinDay::Friday, at(0.30 * back, 0.25 * right)},
      {vask::PinDay::Saturday, at(0.30 * front, 0.20 * right)},
      {vask::PinDay::Sunday, at(0.35 * back, 0.30 * left)},
  };

  std::optional<Point2> mapped_pin;
  if (green.size() > 2) {
    for (const Point2& p : mapped) {
      if (geom::polygon_contains(green, p)) {
        mapped_pin = p;
        break;
      }
    }
  }
  return finish_pins(candidates, green, c, margin, mapped_pin);
}

}  // namespace lindoveau::infer
