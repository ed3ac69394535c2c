// Point queries of the course: height, surface code, lie, bounds, normal and
// the ball physics of the ground. All read-only.
#include <algorithm>
#include <cmath>

#include "ballflight/launch_adjust.hpp"
#include "common/saturating_cast.hpp"
#include "quorvane/course/course.hpp"

namespace quorvane::inline course {

// Answers questions about a point given in course metres, x towards east and y towards north, from
// the height and surface grids whose row 0 lies along the north edge. The grid test here counts
// all four edges as inside and refuses NaN, and the cell and height lookups build on it. Lie,
// playability and ground physics then follow from the surface code, while the normal comes from
// nearby height samples. in_bounds prefers the package's polygon and falls back to the grid when
// there is none.
bool Course::inside_grid(double x, double y) const {
  return west <= x && x <= east() && south() <= y && y <= north;
}

std::optional<std::size_t> Course::cell_index(double x, double y) const {
  // An empty grid is refused before width - 1 and height - 1 are formed, since those would wrap
  // around in unsigned arithmetic.
  if (!inside_grid(x, y) || width == 0 || height == 0) return std::nullopt;
  // A point exactly on the east edge computes to column width, one too many, so it is pulled back:
  // with west -90, 180 columns of 1 m and x = 90, 180 becomes 179. The south edge is treated alike
  // for rows.
  const auto c = std::min(common::saturating_cast<std::uint64_t>(std::floor((x - west) / cell_size)),
                          width - 1);
  const auto r = std::min(common::saturating_cast<std::uint64_t>(std::floor((north - y) / cell_size)),
                          height - 1);
  return static_cast<std::size_t>(r * width + c);
}

std::optional<double> Course::height_sample(double x, double y) const {
  if (!inside_grid(x, y) || width == 0 || height == 0 || heights.size() < width * height) {
    return std::nullopt;
  }
  // Heights belong to cell centres, hence the half-cell shift. With west -90 and 1 m cells, x =
  // -89 gives 0.5, halfway between columns 0 and 1. Clamping holds the height constant in the
  // outer half cell.
  const double fx = std::clamp((x - west) / cell_size - 0.5, 0.0, static_cast<double>(width - 1));
  const double fy = std::clamp((north - y) / cell_size - 0.5, 0.0, static_cast<double>(height - 1));
  const auto i = common::saturating_cast<std::uint64_t>(std::floor(fx));
  const auto j = common::saturating_cast<std::uint64_t>(std::floor(fy));
  const std::uint64_t i1 = std::min(i + 1, width - 1);
  const std::uint64_t j1 = std::min(j + 1, height - 1);
  const double tx = fx - static_cast<double>(i);
  const double ty = fy - static_cast<double>(j);
  auto h = [&](std::uint64_t c, std::uint64_t r) {
    return static_cast<double>(heights[r * width + c]);
  };
  return (1.0 - ty) * ((1.0 - tx) * h(i, j) + tx * h(i1, j)) +
         ty * ((1.0 - tx) * h(i, j1) + tx * h(i1, j1));
}

// Gives a height for each input: a point outside takes the height of the nearest edge position,
// and NaN or an incomplete height grid yields the package's min_z.
double Course::height_at(double x, double y) const {
  // std::clamp keeps NaN, which height_sample then refuses.
  const double cx = std::isnan(x) ? x : std::clamp(x, west, east());
  const double cy = std::isnan(y) ? y : std::clamp(y, south(), north);
  return height_sample(cx, cy).value_or(package.terrain.min_z);
}

std::uint8_t Course::surface_code_at(double x, double y) const {
  const auto index = cell_index(x, y);
  // Code 0 stands in for a point off the grid or a short surface array, and lie_of_code turns it
  // into rough.
  if (!index || *index >= surface.size()) return 0;
  return surface[*index];
}

Lie lie_of_code(std::uint8_t code) {
  switch (code) {
    case 0:
    case 1:
      return Lie::Rough;
    case 2:
    case 11:
      return Lie::Fairway;
    case 3:
      return Lie::Green;
    case 4:
      return Lie::Tee;
    case 5:
      return Lie::Bunker;
    case 7:
      return Lie::Cartpath;
    case 8:
      return Lie::Fringe;
    case 9:
      return Lie::Woods;
    default:
      return Lie::Other;
  }
}

Lie Course::lie_at(double x, double y) const {
  if (!inside_grid(x, y)) return Lie::Rough;
  return lie_of_code(surface_code_at(x, y));
}

// Counts the edges crossed by a ray running east from the point; an odd count means inside. In the
// square (0,0), (4,0), (4,4), (0,4), the point (1,2) crosses only the edge at x = 4 and is inside.
// Starting j at the last point closes the ring without a repeated first point.
bool ring_contains(const std::vector<vask::Point2>& ring, double x, double y) {
  if (ring.size() < 3) return false;
  bool inside = false;
  std::size_t j = ring.size() - 1;
  for (std::size_t i = 0; i < ring.size(); j = i++) {
    const double xi = ring[i].x;
    const double yi = ring[i].y;
    const double xj = ring[j].x;
    const double yj = ring[j].y;
    // Comparing the two ends with a strict test counts a shared vertex once and skips horizontal
    // edges, so yj - yi is not zero when divided by.
    if ((y < yi) != (y < yj) && x < (y - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool Course::in_bounds(double x, double y) const {
  const auto& oob = package.out_of_bounds;
  // The polygon encloses the area in play and the exclusions are holes cut out of it. Rings of
  // fewer than three points are ignored.
  if (oob && oob->polygon.size() >= 3) {
    if (!ring_contains(oob->polygon, x, y)) return false;
    for (const auto& ring : oob->exclusions) {
      if (ring.size() >= 3 && ring_contains(ring, x, y)) return false;
    }
    return true;
  }
  return inside_grid(x, y);
}

bool Course::is_playable(double x, double y) const {
  const bool inside = inside_grid(x, y);
  if (inside && surface_code_at(x, y) == 6) return false;
  if (!in_bounds(x, y)) return false;
  // The polygon may reach beyond the grid, so being in bounds is not enough.
  return inside;
}

ballflight::Vec3 Course::normal_at(double x, double y) const {
  const auto h0 = height_sample(x, y);
  const auto he = height_sample(x + 0.25, y);
  const auto hw = height_sample(x - 0.25, y);
  const auto hn = height_sample(x, y + 0.25);
  const auto hs = height_sample(x, y - 0.25);
  if (!h0 && (!he || !hw || !hn || !hs)) return {0.0, 0.0, 1.0};
  // Here either h0 exists or all four neighbours do.
  const double c = h0.value_or(0.0);
  // The samples are 0.5 m apart, so doubling the difference gives the slope per metre. Ground
  // rising 0.1 m per metre eastwards gives gx = 0.1 and a normal of about (-0.0995, 0, 0.995).
  const double gx = 2.0 * (he.value_or(c) - hw.value_or(c));
  const double gy = 2.0 * (hn.value_or(c) - hs.value_or(c));
  const double len = std::sqrt(gx * gx + gy * gy + 1.0);
  return {-gx / len, -gy / len, 1.0 / len};
}

ballflight::SurfaceSample Course::surface_at(double x, double y) const {
  const std::uint8_t code = surface_code_at(x, y);
  ballflight::SurfaceSample s{vask::fallback_surface_physics.restitution,
                              vask::fallback_surface_physics.friction,
                              vask::fallback_surface_physics.rolling_resistance,
                              vask::fallback_surface_physics.spin_retention,
                              ballflight::SurfaceKind::Ground};
  // The first definition with this code replaces the fallback values, which remain when the
  // package defines none.
  for (const vask::SurfaceDef& def : package.surfaces) {
    if (static_cast<std::uint8_t>(def.id) == code) {
      s.restitution = def.physics.restitution;
      s.friction = def.physics.friction;
      s.rolling_resistance = def.physics.rolling_resistance;
      s.spin_retention = def.physics.spin_retention;
      break;
    }
  }
  auto green_roll = [&]() {
    // A higher stimp gives less resistance: 10 gives about 0.056, and code 8 about 0.090 after its
    // factor of 1.6. The floor of 0.001 prevents division by zero, and fmax also picks it when
    // stimp is NaN.
    return 3.3489 / (2.0 * std::fmax(stimp * 0.3048, 0.001)) / 9.80665;
  };
  switch (code) {
    case 1:
    case 2:
    case 4:
    case 11:
      return ballflight::fairway_firmness_physics(s, fairway_firmness);
    case 3:
      // Replaces the package's rolling resistance before the firmness adjustment receives the
      // sample.
      s.rolling_resistance = green_roll();
      return ballflight::green_firmness_physics(s, green_firmness);
    case 8:
      s.rolling_resistance = green_roll() * 1.6;
      return ballflight::green_firmness_physics(s, green_firmness);
    case 6:
      s.kind = ballflight::SurfaceKind::Water;
      return s;
    default:
      return s;
  }
}

}  // namespace quorvane::course
