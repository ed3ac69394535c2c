/*
 * Computes planar distances, lengths, areas, centroids and containment, keeping no state between
 * calls. Ring and polyline distances take the smallest result of distance_to_segment over their
 * edges, and the polygon distance puts an inside test in front of the ring distance. Area and
 * centroid share one signed shoelace sum, whose sign follows the winding.
 */
#include "vask/geom.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace vask::geom {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

double distance(Point2 a, Point2 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Signed shoelace sum (twice the signed area), terms added in vertex order.
double shoelace(std::span<const Point2> poly) {
  // Needs at least one point, as n - 1 wraps around for an empty span; both callers ask for three.
  const std::size_t n = poly.size();
  double s = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) s += poly[i].x * poly[i + 1].y - poly[i].y * poly[i + 1].x;
  s += poly[n - 1].x * poly[0].y - poly[n - 1].y * poly[0].x;
  return s;
}

}  // namespace

double distance_to_segment(Point2 p, Point2 a, Point2 b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Ends closer than about 1e-6 count as one point, which also keeps zero out of the division
  // below.
  if (len2 < 1e-12) return distance(p, a);
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  // Keeps the nearest point on the segment: for a = (0, 0), b = (10, 0), p = (13, 4), t falls from
  // 1.3 to 1 and the distance is 5, not 4.
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return distance(p, Point2{a.x + t * dx, a.y + t * dy});
}

double distance_to_ring(Point2 p, std::span<const Point2> ring) {
  const std::size_t n = ring.size();
  double best = infinity;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = distance_to_segment(p, ring[i], ring[(i + 1) % n]);
    if (d < best) best = d;  // a not-a-number distance never wins
  }
  return best;
}

double distance_to_polyline(Point2 p, std::span<const Point2> polyline) {
  const std::size_t n = polyline.size();
  if (n == 0) return infinity;
  if (n == 1) return distance(p, polyline[0]);
  double best = infinity;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double d = distance_to_segment(p, polyline[i], polyline[i + 1]);
    if (d < best) best = d;
  }
  return best;
}

bool polygon_contains(std::span<const Point2> polygon, Point2 p) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point2 a = polygon[i];
    const Point2 b = polygon[j];
    // An edge counts from its lower end up to, but not including, its upper end, so a ray through
    // a shared vertex is not counted twice. Horizontal edges fail the first test, so b.y - a.y is
    // not zero in the division.
    if ((p.y < a.y) != (p.y < b.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double distance_to_polygon(Point2 p, std::span<const Point2> polygon) {
  if (polygon_contains(polygon, p)) return 0.0;
  return distance_to_ring(p, polygon);
}

double polyline_length(std::span<const Point2> polyline) {
  double total = 0.0;
  for (std::size_t i = 0; i + 1 < polyline.size(); ++i) total += distance(polyline[i], polyline[i + 1]);
  return total;
}

double polygon_area(std::span<const Point2> polygon) {
  if (polygon.size() < 3) return 0.0;
  return std::fabs(shoelace(polygon)) / 2.0;
}

Point2 polygon_centroid(std::span<const Point2> polygon) {
  const std::size_t n = polygon.size();
  if (n == 0) return Point2{0.0, 0.0};
  const double area = n >= 3 ? shoelace(polygon) / 2.0 : 0.0;
  // Collinear points, or lobes that cancel out, leave almost no signed area to divide by.
  if (std::fabs(area) < 1e-9) {
    double sx = 0.0;
    double sy = 0.0;
    for (const Point2& q : polygon) {
      sx += q.x;
      sy += q.y;
    }
    return Point2{sx / static_cast<double>(n), sy / static_cast<double>(n)};
  }
  // Working relative to the first point keeps the products small, which loses less precision when
  // coordinates are large.
  const Point2 o = polygon[0];
  double cx = 0.0;
  double cy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 a{polygon[i].x - o.x, polygon[i].y - o.y};
    const Point2 b{polygon[(i + 1) % n].x - o.x, polygon[(i + 1) % n].y - o.y};
    const double c = a.x * b.y - a.y * b.x;
    cx += c * (a.x + b.x);
    cy += c * (a.y + b.y);
  }
  // The sums and the area change sign together, so either winding gives the same centroid.
  return Point2{o.x + cx / (6.0 * area), o.y + cy / (6.0 * area)};
}

}  // namespace vask::geom
