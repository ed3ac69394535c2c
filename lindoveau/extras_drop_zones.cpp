/*
 * Proposes a relief point for each hazard that is not a bunker. drop_zone picks the hole that the
 * hazard affects most, derives a candidate from that hole's path, then tests it against the
 * surface codes. If the spot is unsuitable, growing rings around it are searched until one point
 * passes. A hazard can end up without a point, which drop_zones keeps as an empty entry.
 */
#include "lindoveau/extras_drop_zones.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "lindoveau/raster.hpp"
#include "vask/geom.hpp"

namespace lindoveau::extras {

namespace geom = vask::geom;

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point2 around(Point2 c, double radius, double angle) {
  return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
}

// Projects the point onto the edge and clamps to its ends. An edge of zero length returns its
// start, thanks to the floor on the divisor.
Point2 nearest_on_edge(Point2 p, Point2 a, Point2 b) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / std::max(ex * ex + ey * ey, 1e-12), 0.0, 1.0);
  return {a.x + t * ex, a.y + t * ey};
}

// The first good point of the ring, then the nearest good point of the rest.
std::optional<Point2> search_ring(const raster::ByteGrid& surface, Point2 centre, double radius, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const Point2 p = around(centre, radius, two_pi * static_cast<double>(j) / static_cast<double>(n));
    if (spot_clear_of_water(p, surface, 3.0)) return search_ring_spot(surface, centre, radius, n, j, p);
  }
  return std::nullopt;
}

double path_distance(std::span<const Point2> path, std::span<const Point2> polygon) {
  double best = std::numeric_limits<double>::infinity();
  for (const LineSample& s : resample_line(path, 5.0)) best = std::min(best, geom::distance_to_polygon(s.p, polygon));
  return best;
}

}  // namespace

// The spot itself must have code 1 or 2. Eight directions, 45 degrees apart, are then probed: code
// 6 at the water radius, or code 3 or 8 at 4 m, rejects it. Probes that yield no value are
// ignored, whereas a spot without one is refused.
bool spot_clear_of_water(Point2 p, const raster::ByteGrid& surface, double water_radius) {
  const auto own = raster::grid_byte_at(surface, p);
  if (!own || (*own != 1 && *own != 2)) return false;
  for (int k = 0; k < 8; ++k) {
    const double a = k * std::numbers::pi / 4.0;
    const auto water = raster::grid_byte_at(surface, around(p, water_radius, a));
    if (water && *water == 6) return false;
    const auto green = raster::grid_byte_at(surface, around(p, 4.0, a));
    if (green && (*green == 3 || *green == 8)) return false;
  }
  return true;
}

Point2 search_ring_spot(const raster::ByteGrid& surface, Point2 centre, double radius, std::size_t n,
                        std::size_t index, Point2 best) {
  double best_distance = dist(best, centre);
  for (std::size_t j = index + 1; j < n; ++j) {
    const Point2 p = around(centre, radius, two_pi * static_cast<double>(j) / static_cast<double>(n));
    if (!spot_clear_of_water(p, surface, 3.0)) continue;
    const double d = dist(p, centre);
    if (d < best_distance) {
      best = p;
      best_distance = d;
    }
  }
  return best;
}

std::vector<LineSample> samples_inside(std::span<const LineSample> samples, std::span<const Point2> polygon) {
  std::vector<LineSample> out;
  if (polygon.size() < 3) return out;
  for (const LineSample& s : samples) {
    if (geom::polygon_contains(polygon, s.p)) out.push_back(s);
  }
  return out;
}

// Samples lie at most 2 m apart, so the count approximates how much of the path runs through the
// polygon.
std::size_t count_samples_inside(std::span<const Point2> polygon, std::span<const Point2> path) {
  return samples_inside(resample_line(path, 2.0), polygon).size();
}

// The caller supplies the result for edge 0, so the loop starts at edge 1. The modulo closes the
// ring.
Point2 nearest_on_ring(Point2 p, std::span<const Point2> ring, Point2 first_edge_nearest) {
  Point2 best = first_edge_nearest;
  double best_distance = dist(p, best);
  for (std::size_t k = 1; k < ring.size(); ++k) {
    const Point2 q = nearest_on_edge(p, ring[k], ring[(k + 1) % ring.size()]);
    const double d = dist(p, q);
    if (d < best_distance) {
      best = q;
      best_distance = d;
    }
  }
  return best;
}

std::optional<Point2> drop_zone(const infer::HazardPlan& hazard, std::span<const infer::HolePlan> holes,
                                const raster::ByteGrid& surface) {
  if (hazard.kind == vask::HazardKind::Bunker || holes.empty()) return std::nullopt;
  const auto& polygon = hazard.ring;

  const infer::HolePlan* chosen = nullptr;
  std::size_t chosen_count = 0;
  double chosen_distance = 0.0;
  for (const auto& hole : holes) {
    if (std::find(hole.hazards.begin(), hole.hazards.end(), hazard.id) == hole.hazards.end()) continue;
    const std::size_t count = count_samples_inside(polygon, hole.path);
    const double d = path_distance(hole.path, polygon);
    // More samples inside wins; equal counts, including zero for holes that merely pass by, are
    // settled by the smaller distance. A full tie keeps the earlier hole.
    if (!chosen || count > chosen_count || (count == chosen_count && d < chosen_distance)) {
      chosen = &hole;
      chosen_count = count;
      chosen_distance = d;
    }
  }
  if (!chosen) return std::nullopt;

  const auto& path = chosen->path;
  const double length = geom::polyline_length(path);
  const std::vector<LineSample> samples = resample_line(path, 2.0);
  const std::vector<LineSample> inside = samples_inside(samples, polygon);

  Point2 candidate;
  if (!inside.empty()) {
    // A yellow penalty area is played from before it, other kinds from beyond it. With the path
    // inside from 140 m to 180 m, the candidate lies at 134 m or at 186 m, held within the path.
    if (hazard.kind == vask::HazardKind::PenaltyYellow) {
      candidate = point_at_distance(path, std::max(inside.front().s - 6.0, 0.0));
    } else {
      candidate = point_at_distance(path, std::min(length, inside.back().s + 6.0));
    }
  } else {
    if (samples.empty()) return std::nullopt;
    const LineSample* best = nullptr;
    double best_score = 0.0;
    for (const LineSample& s : samples) {
      // The path misses the hazard, so the closest sample is sought with a slight preference for
      // progress: 50 m further along offsets 1 m of extra distance.
      const double score = geom::distance_to_ring(s.p, polygon) - 0.02 * s.s;
      if (!best || score < best_score) {
        best = &s;
        best_score = score;
      }
    }
    if (polygon.empty()) return std::nullopt;
    const Point2 t = best->p;
    // A ring with one vertex is treated as an edge from that vertex to itself.
    const Point2 first = nearest_on_edge(t, polygon[0], polygon[polygon.size() > 1 ? 1 : 0]);
    const Point2 h = nearest_on_ring(t, polygon, first);
    const double gap = dist(t, h);
    // Moves 4 m from the hazard's edge towards the path, or onto the path if it is nearer. A gap
    // of 10 m gives a factor of 0.4, a gap of 2 m gives 1.
    const double step = std::min(4.0, gap) / std::max(gap, 1e-9);
    candidate = {h.x + step * (t.x - h.x), h.y + step * (t.y - h.y)};
  }

  if (spot_clear_of_water(candidate, surface, 3.0)) return candidate;
  // Seven points suit this radius, since 2π rounds up to 7 at a spacing of 1.5 m or less.
  if (auto p = search_ring(surface, candidate, 1.5, 7)) return p;
  for (int i = 0; i < 19; ++i) {
    const double rho = 3.0 + 1.5 * i;
    // Radii run from 3 m to 30 m. The point count grows with the circumference, 13 at the first
    // radius, so the arc between neighbours does not exceed 1.5 m.
    const auto n = static_cast<std::size_t>(std::ceil(two_pi * rho / 1.5));
    if (auto p = search_ring(surface, candidate, rho, n)) return p;
  }
  return std::nullopt;
}

std::vector<std::optional<Point2>> drop_zones(std::span<const infer::HazardPlan> hazards,
                                              std::span<const infer::HolePlan> holes,
                                              const raster::ByteGrid& surface) {
  // Results stay aligned with the input: entry i belongs to hazard i, even when it is empty.
  std::vector<std::optional<Point2>> out;
  out.reserve(hazards.size());
  for (const auto& h : hazards) out.push_back(drop_zone(h, holes, surface));
  return out;
}

}  // namespace lindoveau::extras
