/*
 * Derives the play aids of a course from its inferred holes, hazards, surface codes and heights.
 * build_extensions calls extend_hole for each hole, which intersects the line of play with the
 * green, proposes layup points along the path, shifts those towards the fairway and lifts the
 * results to 3D. The geometry stays in 2D until that last step. Distances are measured along the
 * hole path from its first point, so candidates, path and length passed between the helpers must
 * belong to the same hole.
 */
#include "lindoveau/extras.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.hpp"
#include "lindoveau/invariant.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/tee_sets.hpp"
#include "vask/geom.hpp"

namespace lindoveau::extras {

namespace geom = vask::geom;

namespace {

// The z component of the 3D cross product: zero when the vectors are parallel, with a sign that
// tells the turning direction.
double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }

// Surface code 2 is fairway. A lookup that yields no value counts as not fairway.
bool on_fairway(const raster::ByteGrid& surface, Point2 p) {
  const auto code = raster::grid_byte_at(surface, p);
  return code && *code == 2;
}

}  // namespace

// Each segment is cut into equal steps no longer than the spacing: 10 m at a spacing of 3 gives 4
// steps of 2.5 m. A step stops short of the segment's end, so a shared vertex is emitted once, as
// the start of the next segment. The spacing must be positive.
std::vector<LineSample> resample_line(std::span<const Point2> line, double spacing) {
  std::vector<LineSample> out;
  if (line.empty()) return out;
  double before = 0.0;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const Point2 a = line[k];
    const Point2 b = line[k + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double q = std::ceil(len / spacing);
    // A segment of zero length, or one whose length is not a number, still yields one sample,
    // which also avoids dividing by zero below.
    const std::uint64_t n = q >= 1.0 ? static_cast<std::uint64_t>(q) : 1;
    for (std::uint64_t j = 0; j < n; ++j) {
      const double f = static_cast<double>(j) / static_cast<double>(n);
      out.push_back({before + len * f, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}});
    }
    before += len;
  }
  out.push_back({before, line.back()});
  return out;
}

Point2 point_at_distance(std::span<const Point2> line, double s) {
  LINDOVEAU_ENSURE(!line.empty(), "une ligne a au moins un point");
  double run = 0.0;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const Point2 a = line[k];
    const Point2 b = line[k + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (run + len >= s) {
      // The clamp turns a negative distance into the first point, and the floor on the length
      // protects against repeated vertices.
      const double t = std::clamp((s - run) / std::max(len, 1e-9), 0.0, 1.0);
      return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
    run += len;
  }
  return line.back();
}

Point3 lift_point(Point2 p, const raster::FloatGrid& heights) {
  const auto& s = heights.spec;
  // Values sit at cell centres, hence the half-cell shift: with 1 m cells, x = min_x + 0.5 maps to
  // column 0. Rows count downwards from max_y, so y is subtracted from it.
  const double z = raster::sample_bilinear(heights.values, s.width, s.height, (p.x - s.min_x) / s.cell_size - 0.5,
                                           (s.max_y - p.y) / s.cell_size - 0.5);
  return {common::round_hundredth(p.x), common::round_hundredth(p.y), common::round_hundredth(z)};
}

std::vector<Point3> lift_points(std::span<const Point2> points, const raster::FloatGrid& heights) {
  std::vector<Point3> out;
  out.reserve(points.size());
  for (const Point2& p : points) out.push_back(lift_point(p, heights));
  return out;
}

// Cuts the green's ring with the last path segment prolonged by 200 m, so that a path ending
// inside the green still reaches its far side. The nearest and farthest crossings become front and
// back.
std::optional<std::pair<Point2, Point2>> green_front_back(const infer::HolePlan& hole) {
  const auto& ring = hole.green;
  const auto& path = hole.path;
  if (ring.size() < 3 || path.size() < 2) return std::nullopt;
  const Point2 v = path[path.size() - 2];
  const Point2 w = path.back();
  const Point2 vw{w.x - v.x, w.y - v.y};
  const double len = std::max(std::hypot(vw.x, vw.y), 1e-9);
  const Point2 d{vw.x / len, vw.y / len};
  const Point2 c{vw.x + 200.0 * d.x, vw.y + 200.0 * d.y};

  const double inf = std::numeric_limits<double>::infinity();
  double t_min = inf, t_max = -inf;
  int crossings = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point2 a = ring[k];
    const Point2 b = ring[(k + 1) % ring.size()];
    const Point2 e{b.x - a.x, b.y - a.y};
    const double denom = cross(c, e);
    // Skips edges parallel to the line, and the negated form also skips a result that is not a
    // number.
    if (!(std::abs(denom) >= 1e-12)) continue;
    const Point2 av{a.x - v.x, a.y - v.y};
    // Solves v + t·c = a + u·e. Both parameters must lie in [0, 1] for the crossing to be on the
    // line and on the edge.
    const double t = cross(av, e) / denom;
    const double u = cross(av, c) / denom;
    if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) {
      ++crossings;
      t_min = std::min(t_min, t);
      t_max = std::max(t_max, t);
    }
  }
  if (crossings >= 2) {
    return std::pair{Point2{v.x + t_min * c.x, v.y + t_min * c.y}, Point2{v.x + t_max * c.x, v.y + t_max * c.y}};
  }
  // With fewer than two crossings, the ring's vertices are projected onto the line of play
  // instead. Projections from -12 to 15 give points 12 m before and 15 m beyond the path's end, on
  // the line and not necessarily on the ring.
  double k_min = inf, k_max = -inf;
  for (const Point2& p : ring) {
    const double k = (p.x - w.x) * d.x + (p.y - w.y) * d.y;
    if (std::isnan(k)) continue;
    k_min = std::min(k_min, k);
    k_max = std::max(k_max, k);
  }
  // Still infinite when no projection was a number, in which case there is no answer.
  if (!(k_min <= k_max)) return std::nullopt;
  return std::pair{Point2{w.x + k_min * d.x, w.y + k_min * d.y}, Point2{w.x + k_max * d.x, w.y + k_max * d.y}};
}

std::vector<std::pair<double, Point2>> layup_candidates(const infer::HolePlan& hole,
                                                        std::span<const infer::HazardPlan> hazards) {
  std::vector<std::pair<double, Point2>> out;
  const double length = geom::polyline_length(hole.path);
  // Short holes and par 3s get no layup; the negated comparison also turns away a length that is
  // not a number.
  if (!(length >= 250.0) || hole.par < 4) return out;
  const std::vector<LineSample> samples = resample_line(hole.path, 3.0);

  std::vector<const infer::HazardPlan*> own;
  for (const auto& h : hazards) {
    if (h.ring.size() > 2 && std::find(hole.hazards.begin(), hole.hazards.end(), h.id) != hole.hazards.end()) {
      own.push_back(&h);
    }
  }
  for (const LineSample& sample : samples) {
    if (!(sample.s > 150.0 && sample.s < length - 60.0)) continue;
    const bool inside = std::any_of(own.begin(), own.end(),
                                    [&](const infer::HazardPlan* h) { return geom::polygon_contains(h->ring, sample.p); });
    // Only the first sample inside one of the hole's own hazards counts. Entering at 210 m
    // proposes a layup at 195 m.
    if (inside) {
      out.emplace_back(sample.s - 15.0, point_at_distance(hole.path, sample.s - 15.0));
      break;
    }
  }
  // 91.44 m is 100 yards. On a 480 m par 5 this gives 388.56 m, which is dropped if the hazard
  // layup lies at 370 m, since they are within 25 m.
  const double d = length - 91.44;
  if (hole.par >= 5 && d > 200.0) {
    const bool near = std::any_of(out.begin(), out.end(), [&](const auto& c) { return std::abs(c.first - d) <= 25.0; });
    if (!near) out.emplace_back(d, point_at_distance(hole.path, d));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::optional<Point2> find_fairway_across(const raster::ByteGrid& surface, Point2 p, Point2 n, int first_step,
                                          int last_step) {
  // The offset grows outwards, so the nearest step wins, and the plus side wins when both sides
  // match at the same step.
  for (int k = first_step; k <= last_step; ++k) {
    const double off = 1.5 * k;
    const Point2 plus{p.x + off * n.x, p.y + off * n.y};
    if (on_fairway(surface, plus)) return plus;
    const Point2 minus{p.x - off * n.x, p.y - off * n.y};
    if (on_fairway(surface, minus)) return minus;
  }
  return std::nullopt;
}

std::vector<Point2> snap_to_fairway(std::span<const std::pair<double, Point2>> candidates,
                                    const raster::ByteGrid& surface, std::span<const Point2> path, double length) {
  std::vector<Point2> out;
  out.reserve(candidates.size());
  for (const auto& [s, p] : candidates) {
    if (on_fairway(surface, p)) {
      out.push_back(p);
      continue;
    }
    // The path's direction is taken from points 2 m either side, cut off at the ends of the path.
    // Its perpendicular is the sideways search direction.
    const Point2 a = point_at_distance(path, std::max(s - 2.0, 0.0));
    const Point2 b = point_at_distance(path, std::min(s + 2.0, length));
    const double len = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-9);
    const Point2 n{-(b.y - a.y) / len, (b.x - a.x) / len};
    // Thirteen steps of 1.5 m reach 19.5 m. If no fairway is found, the candidate stays where it
    // was, so the output keeps one point per candidate.
    out.push_back(find_fairway_across(surface, p, n, 1, 13).value_or(p));
  }
  return out;
}

vask::HoleExtensions extend_hole(const infer::HolePlan& hole, std::span<const infer::HazardPlan> hazards,
                                 const raster::ByteGrid& surface, const raster::FloatGrid& heights) {
  vask::HoleExtensions ext;
  // Front and back are set together or both left at their defaults.
  if (const auto fb = green_front_back(hole)) {
    ext.green_front = lift_point(fb->first, heights);
    ext.green_back = lift_point(fb->second, heights);
  }
  const auto candidates = layup_candidates(hole, hazards);
  if (!candidates.empty()) {
    const auto snapped = snap_to_fairway(candidates, surface, hole.path, geom::polyline_length(hole.path));
    ext.layups = lift_points(snapped, heights);
  }
  for (const auto& tee : hole.tees) ext.tees.push_back({tee.colour});
  return ext;
}

vask::Extensions build_extensions(std::span<const infer::InferredHole> holes,
                                  std::span<const features::HazardRing> hazards, const raster::ByteGrid& surface,
                                  const raster::FloatGrid& heights, double stimp, double elevation_m) {
  vask::Extensions ext;
  for (const auto& hole : holes) ext.holes.push_back(extend_hole(hole, hazards, surface, heights));
  ext.tee_sets = tee_sets(holes);
  ext.course.recommended = vask::Recommended{stimp, "medium", "medium", elevation_m, vask::Provenance::Default};
  return ext;
}

}  // namespace lindoveau::extras
