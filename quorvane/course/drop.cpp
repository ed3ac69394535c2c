// Penalty drops from water and relief to the nearest allowed place.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "quorvane/course/course.hpp"

namespace quorvane::inline course {
namespace {

constexpr std::uint8_t code_green = 3;
constexpr std::uint8_t code_bunker = 5;
constexpr std::uint8_t code_water = 6;

// Rings of radius 0.5, 1.0, ... up to `rings` * 0.5 m around (cx, cy); the
// first point that passes `test` wins.
template <class Test>
std::optional<Point2d> ring_search(double cx, double cy, int rings, Test test) {
  // The centre itself is not tested, since k starts at 1; both callers try it before they search.
  for (int k = 1; k <= rings; ++k) {
    const double r = 0.5 * k;
    // This keeps neighbouring points at most about 0.5 m apart along the circle. Radius 1.0 gives
    // ceil(12.57) = 13 points, while radius 0.5 would give 7 and is raised to 8.
    const int n = std::max(static_cast<int>(std::ceil(4.0 * std::numbers::pi * r)), 8);
    for (int i = 0; i < n; ++i) {
      const double angle = 2.0 * std::numbers::pi * i / n;
      const double x = cx + r * std::cos(angle);
      const double y = cy + r * std::sin(angle);
      if (test(x, y)) return Point2d{x, y};
    }
  }
  return std::nullopt;
}

double distance(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

Place place_at(const Course& course, double x, double y) {
  return Place{x, y, course.height_at(x, y), course.lie_at(x, y)};
}

}  // namespace

Place Course::find_drop(Point2d entry, Point2d start, std::uint32_t hole_number,
                        Point2d pin) const {
  // 1-2. A drop zone of the hole's hazard that holds the entry point.
  const std::vector<std::uint32_t>* hole_hazards = nullptr;
  for (const vask::Hole& hole : package.holes) {
    if (hole.number == hole_number) {
      hole_hazards = &hole.hazards;
      break;
    }
  }
  if (hole_hazards) {
    for (const vask::Hazard& hazard : package.hazards) {
      if (std::find(hole_hazards->begin(), hole_hazards->end(), hazard.id) == hole_hazards->end()) {
        continue;
      }
      if (hazard.polygon.size() < 3 || !ring_contains(hazard.polygon, entry.x, entry.y)) continue;
      if (!hazard.drop_zone) continue;
      const Point2d zone{hazard.drop_zone->x, hazard.drop_zone->y};
      const bool dry = !(inside_grid(zone.x, zone.y) && surface_code_at(zone.x, zone.y) == code_water);
      // The zone may lie at most 1 m farther from the pin than the starting point, so a drop gains
      // no more than that margin in the wrong direction.
      if (in_bounds(zone.x, zone.y) && dry &&
          distance(zone, pin) <= distance(start, pin) + 1.0) {
        return place_at(*this, zone.x, zone.y);
      }
      break;  // this hazard decides: the line search takes over
    }
  }

  // 3. Walk from the entry back toward the start in 0.5 m steps.
  const double dx = start.x - entry.x;
  const double dy = start.y - entry.y;
  // The lower limit avoids dividing by zero when start and entry coincide. The direction is then
  // (0, 0) and the walk tests the entry point alone.
  const double length = std::fmax(std::hypot(dx, dy), 1e-6);
  const double ux = dx / length;
  const double uy = dy / length;

  // Only points on the grid can be playable: steps before the line reaches
  // the grid or after it leaves are skipped (with a margin of two steps).
  double s_lo = 0.0;
  double s_hi = length;
  // Narrows [s_lo, s_hi], the distances along the line that lie on the grid, by one axis at a
  // time. An entry 3 m west of the edge with ux = 0.6 reaches the grid at s = 5.
  auto clip = [&](double p0, double du, double lo, double hi) {
    if (std::abs(du) < 1e-12) {
      // A line parallel to this axis never crosses its limits. If it lies outside them, a negative
      // s_hi empties the interval, because s_lo is at least 0.
      if (p0 < lo || p0 > hi) s_hi = -1.0;
      return;
    }
    double a = (lo - p0) / du;
    double b = (hi - p0) / du;
    if (a > b) std::swap(a, b);
    s_lo = std::max(s_lo, a);
    s_hi = std::min(s_hi, b);
  };
  clip(entry.x, ux, west, east());
  clip(entry.y, uy, south(), north);
  std::optional<Point2d> first_playable;
  double first_s = 0.0;
  bool accepted = false;
  Point2d answer{};
  if (std::isfinite(s_lo) && std::isfinite(s_hi) && s_lo <= s_hi) {
    // Steps are counted from the entry, so clipping does not shift the sampled points. With s_lo =
    // 5.0 the walk begins at k = 8, which is s = 4.0.
    const double k_lo = std::max(0.0, std::floor(s_lo / 0.5) - 2.0);
    const double k_hi = std::ceil(s_hi / 0.5) + 2.0;
    for (double k = k_lo; k <= k_hi; k += 1.0) {
      const double s = 0.5 * k;
      if (!(s < length)) break;
      const double kx = entry.x + s * ux;
      const double ky = entry.y + s * uy;
      if (!is_playable(kx, ky)) continue;
      if (!first_playable) {
        first_playable = Point2d{kx, ky};
        first_s = s;
      }
      bool ok = true;
      // Eight points 3 m around the candidate must be free of water; those off the grid count as
      // dry.
      for (int i = 0; i < 8 && ok; ++i) {
        const double angle = std::numbers::pi / 4.0 * i;
        const double px = kx + 3.0 * std::cos(angle);
        const double py = ky + 3.0 * std::sin(angle);
        if (inside_grid(px, py) && surface_code_at(px, py) == code_water) ok = false;
      }
      if (ok) {
        const double nz = normal_at(kx, ky).z;
        // For a unit normal this is horizontal over vertical, the tangent of the slope angle. nz =
        // 0.995 gives about 0.10 and passes, nz = 0.99 gives about 0.14 and is refused.
        const double slope = std::sqrt(std::max(1.0 - nz * nz, 0.0)) / std::max(std::abs(nz), 1e-6);
        ok = slope <= 0.12;
      }
      if (ok && inside_grid(kx, ky) && surface_code_at(kx, ky) == code_bunker) ok = false;
      if (ok) {
        accepted = true;
        answer = Point2d{kx, ky};
        break;
      }
      // The walk gives up more than 40 m past the first playable point, which then serves as the
      // fallback.
      if (s - first_s > 40.0) break;
    }
  }

  if (!accepted) {
    if (first_playable) {
      // 4. Two metres beyond the first playable point, or on it.
      const Point2d beyond{first_playable->x + 2.0 * ux, first_playable->y + 2.0 * uy};
      answer = is_playable(beyond.x, beyond.y) ? beyond : *first_playable;
    } else if (is_playable(entry.x, entry.y)) {
      // 5. Nothing playable on the line.
      answer = entry;
    } else if (auto ring = ring_search(entry.x, entry.y, 160,
                                       [&](double x, double y) { return is_playable(x, y); })) {
      answer = *ring;
    } else {
      // Last resort, once 160 rings, a radius of 80 m, have found nothing playable.
      answer = start;
    }
  }
  return place_at(*this, answer.x, answer.y);
}

Place Course::nearest_in_bounds(const Place& resting) const {
  // Looks at the surface only. Points off the grid pass, so each use pairs this with in_bounds.
  auto allowed = [&](double x, double y) {
    if (!inside_grid(x, y)) return true;
    const std::uint8_t code = surface_code_at(x, y);
    return code != code_green && code != code_bunker && code != code_water;
  };
  const double px = resting.x;
  const double py = resting.y;
  if (allowed(px, py) && in_bounds(px, py)) return place_at(*this, px, py);

  auto found = ring_search(px, py, 120, [&](double x, double y) {
    if (inside_grid(x, y) && !allowed(x, y)) return false;
    return in_bounds(x, y);
  });
  // With nothing allowed within 60 m the ball stays put, keeping its given height and taking the
  // fringe lie.
  if (!found) return Place{px, py, resting.z, Lie::Fringe};

  Point2d o = *found;
  // Moves one metre further along the same direction, so the ball does not sit right at the edge
  // it was freed from. From (0, 0) with (3, 4) found, d is 5 and the target is (3.6, 4.8), kept
  // only if it is allowed too.
  const double d = std::hypot(o.x - px, o.y - py);
  if (d > 0.0) {
    const Point2d a{o.x + (o.x - px) / d, o.y + (o.y - py) / d};
    if (allowed(a.x, a.y) && in_bounds(a.x, a.y)) o = a;
  }
  return place_at(*this, o.x, o.y);
}

}  // namespace quorvane::course
