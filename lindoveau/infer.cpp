/*
 * Turns the mapped lines of golf holes into full holes by pure geometry, with each result handed
 * on through arguments and return values rather than shared state. synthesize_tees drives the work
 * hole by hole: it settles the green, has tees_of_hole collect and filter the tees, then draws a
 * play line from the longest tee to the green. The order matters, because the green gives the play
 * line its end, the tee lengths are measured on that line, and names and par read the tees sorted
 * by those lengths. Sorting, renumbering and stroke indexes come last since they need the complete
 * set of holes.
 */
#include "lindoveau/infer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "common/format.hpp"
#include "common/rounding.hpp"
#include "lindoveau/infer_colours.hpp"
#include "lindoveau/pins.hpp"
#include "vask/geom.hpp"

namespace lindoveau::infer {

namespace geom = vask::geom;

namespace {

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from the hole line's end to a green: 0 inside, else to its
// nearest outer ring; infinite without outer ring.
double green_distance(const features::AreaFeature& green, Point2 e) {
  if (green.outer.empty()) return std::numeric_limits<double>::infinity();
  if (features::point_in_rings(green, e)) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : green.outer) best = std::min(best, geom::distance_to_ring(e, ring));
  return best;
}

// Centre of a hole's estimated green: the nearest green mapped as a point
// within 45 m of the line's end (the earlier one on ties), else the end.
Point2 estimated_green_centre(std::span<const features::PointFeature> green_points, Point2 e) {
  Point2 centre = e;
  double best = 45.0;
  bool found = false;
  for (const auto& p : green_points) {
    const double d = dist(p.pos, e);
    // The second clause admits a first point at exactly 45 m; once one is found only a strictly
    // nearer point replaces it, so ties keep the earlier.
    if (d < best || (!found && d <= best)) {
      centre = p.pos;
      best = d;
      found = true;
    }
  }
  return centre;
}


// Swaps both ends of the mapped line for the tee and the green point and keeps the points between.
// Even a one-point line gives two points, which synthesize_tees relies on when it reads the last
// but one.
std::vector<Point2> play_line(Point2 first_tee, std::span<const Point2> line, Point2 g) {
  std::vector<Point2> p{first_tee};
  for (std::size_t k = 1; k + 1 < line.size(); ++k) p.push_back(line[k]);
  p.push_back(g);
  return p;
}

// The sort is stable, so tees of equal length keep their candidate order, and dedup_points then
// keeps the earlier of two close ones.
void sort_longest_first(std::vector<InferredTee>& tees) {
  std::stable_sort(tees.begin(), tees.end(),
                   [](const InferredTee& a, const InferredTee& b) { return a.length_m > b.length_m; });
}

}  // namespace

std::vector<Point2> disc(Point2 centre, double radius) {
  std::vector<Point2> ring;
  ring.reserve(16);
  for (int k = 0; k < 16; ++k) {
    // Sixteen steps of 22.5 degrees make the full turn, so the ring is left open and its first
    // point is not repeated.
    const double a = k * 22.5 * std::numbers::pi / 180.0;
    ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return ring;
}

// Example: from (10, 10) on the line (0, 0), (100, 0), (100, 50), the first segment is 10 m away
// and the second 90 m. The result is the straight 90.55 m to (100, 0) plus the remaining 50 m, so
// 140.55 m.
double length_to_end(Point2 p, std::span<const Point2> polyline) {
  if (polyline.size() < 2) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  std::size_t best_seg = 0;
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    const Point2 a = polyline[k];
    const Point2 b = polyline[k + 1];
    const double bx = b.x - a.x, by = b.y - a.y;
    // The floor on the divisor covers two equal line points: t becomes 0 and the projection is
    // that point, instead of a division by zero.
    double t = ((p.x - a.x) * bx + (p.y - a.y) * by) / std::max(bx * bx + by * by, 1e-12);
    t = std::clamp(t, 0.0, 1.0);
    const Point2 q{a.x + t * bx, a.y + t * by};
    const double d = dist(p, q);
    // Strictly nearer, so a point closest to a shared vertex stays with the earlier segment and is
    // measured through that vertex.
    if (d < best) {
      best = d;
      best_seg = k;
    }
  }
  // Straight from the point to the line point ahead of its projection: a
  // tee beside the line plays the diagonal, not the sideways leg and then
  // the line.
  return dist(p, polyline[best_seg + 1]) + geom::polyline_length(polyline.subspan(best_seg + 1));
}

// Names go by position, so the list must already be sorted longest first. With one colour name
// present, the gaps take their place number: empty, "white", empty becomes T1, "white", T3. With
// no name at all, up to four tees take the fixed words and five or more become T1, T2 and so on.
void name_tees(std::vector<InferredTee>& tees) {
  const bool any_named = std::any_of(tees.begin(), tees.end(), [](const InferredTee& t) { return !t.name.empty(); });
  if (any_named) {
    for (std::size_t i = 0; i < tees.size(); ++i) {
      if (tees[i].name.empty()) tees[i].name = common::format("T{}", i + 1);
    }
    return;
  }
  static const std::vector<std::vector<const char*>> fixed = {
      {"standard"},
      {"back", "forward"},
      {"back", "middle", "forward"},
      {"championship", "back", "middle", "forward"},
  };
  const std::size_t n = tees.size();
  for (std::size_t i = 0; i < n; ++i) {
    tees[i].name = (n >= 1 && n <= 4) ? std::string(fixed[n - 1][i]) : common::format("T{}", i + 1);
  }
}

std::vector<MappedTee> tee_area_candidates(std::span<const features::AreaFeature> tees) {
  std::vector<MappedTee> out;
  out.reserve(tees.size());
  for (const auto& area : tees) out.push_back({features::area_centroid(area), tee_tag_colour(area.tags)});
  return out;
}

// Uses up s segment by segment. On (0, 0), (10, 0), (10, 10) with s = 14, the first segment takes
// 10 and the remaining 4 of 10 gives (10, 4).
Point2 point_along(std::span<const Point2> line, double s) {
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const double seg = dist(line[k], line[k + 1]);
    // Requiring a positive length skips doubled points, where s = 0 would otherwise give 0 / 0.
    if (s <= seg && seg > 0.0) {
      const double t = s / seg;
      return {line[k].x + t * (line[k + 1].x - line[k].x), line[k].y + t * (line[k + 1].y - line[k].y)};
    }
    s -= seg;
  }
  return line.empty() ? Point2{} : line.back();
}

double run_inside(const features::AreaFeature& area, std::span<const Point2> line) {
  if (line.empty() || !features::point_in_rings(area, line.front())) return 0.0;
  const double length = geom::polyline_length(line);
  double run = 0.0;
  for (double s = 0.5; s <= length; s += 0.5) {
    // Stops at the first sample outside, so a line that leaves the area and enters it again counts
    // only its first stretch. The result is the last sample inside, at most about half a metre
    // short.
    if (!features::point_in_rings(area, point_along(line, s))) break;
    run = s;
  }
  return run;
}

std::vector<MappedTee> tee_area_candidates_of_lines(std::span<const features::AreaFeature> tees,
                                                    std::span<const features::PointFeature> tee_points,
                                                    std::span<const Polyline> lines) {
  std::vector<MappedTee> out;
  for (const auto& area : tees) {
    const auto colour = tee_tag_colour(area.tags);
    // Set by a line of any course passed in, so an area that starts only another course's hole
    // gives no centroid here.
    bool starts = false;
    for (const Polyline& line : lines) {
      if (line.empty() || !features::point_in_rings(area, line.front())) continue;
      starts = true;
      out.push_back({line.front(), colour});
      // A strip mapped with its tee boxes as points keeps those.
      const bool boxes_mapped = std::any_of(tee_points.begin(), tee_points.end(), [&](const features::PointFeature& p) {
        return features::point_in_rings(area, p.pos);
      });
      // A run of 0 fails the strip test below, which leaves only the back tee already added.
      const double run = boxes_mapped ? 0.0 : run_inside(area, line);
      if (run < strip_forward_m) continue;
      // A run of 40 m puts the forward tee at 35 m and the middle one at 17.5 m; a run of 25 m
      // gives a forward tee at 20 m and no middle one.
      const double forward = run - strip_end_inset_m;
      if (run >= strip_middle_m) out.push_back({point_along(line, forward / 2.0), std::nullopt});
      out.push_back({point_along(line, forward), std::nullopt});
    }
    if (!starts) out.push_back({features::area_centroid(area), colour});
  }
  return out;
}

Polyline tee_end_of_line(std::span<const Point2> line) {
  Polyline out;
  if (line.empty()) return out;
  out.push_back(line[0]);
  const double target = 0.45 * geom::polyline_length(line);
  double run = 0.0;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const Point2 a = line[k];
    const Point2 b = line[k + 1];
    const double seg = dist(a, b);
    // Vertices short of the target are kept whole, and the segment that reaches it is cut. On (0,
    // 0), (100, 0), (200, 0) the target is 90 m, so the result is (0, 0), (90, 0).
    if (run + seg < target) {
      out.push_back(b);
      run += seg;
      continue;
    }
    const double t = std::clamp((target - run) / std::max(seg, 1e-9), 0.0, 1.0);
    out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    break;
  }
  return out;
}

// The result keeps the order of the lines, because assign_candidates reads the tee side and the
// line of a hole under the same index.
std::vector<Polyline> tee_side_segments(std::span<const Polyline> lines) {
  std::vector<Polyline> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(tee_end_of_line(line));
  return out;
}

namespace {

// The smaller of the distances to the line's tee side and to its first point.
double tee_distance(Point2 p, std::span<const Point2> tee_side, std::span<const Point2> line) {
  const double to_start = line.empty() ? std::numeric_limits<double>::infinity() : dist(p, line[0]);
  return std::min(geom::distance_to_polyline(p, tee_side), to_start);
}

}  // namespace

std::vector<MappedTee> assign_candidates(std::span<const MappedTee> candidates, std::size_t index,
                                         std::span<const Polyline> tee_sides, std::span<const Polyline> lines,
                                         std::span<const Polyline> other_sides, std::span<const Polyline> others) {
  std::vector<MappedTee> kept;
  for (const MappedTee& c : candidates) {
    const double own = tee_distance(c.pos, tee_sides[index], lines[index]);
    // Exactly 30 m still counts; the negated test also drops a distance that is not a number.
    if (!(own <= 30.0)) continue;
    bool nearest = true;
    for (std::size_t h = 0; h < lines.size() && nearest; ++h) {
      // Only a strictly nearer hole takes the candidate away. At 12 m from this hole and 9 m from
      // another it is dropped, while at 8 m from both it stays a tee of each.
      if (h != index && tee_distance(c.pos, tee_sides[h], lines[h]) < own) nearest = false;
    }
    // A tee nearer to a hole of another course starts that hole, not this one.
    for (std::size_t h = 0; h < others.size() && nearest; ++h) {
      if (tee_distance(c.pos, other_sides[h], others[h]) < own) nearest = false;
    }
    if (nearest) kept.push_back(c);
  }
  return kept;
}

std::optional<InferredTee> tee_from_candidate(const MappedTee& candidate, std::span<const Point2> line,
                                              double line_length) {
  const double l = length_to_end(candidate.pos, line);
  // Drops candidates too close to the green end: on a 400 m line, a tee must play more than 100 m.
  // A line of length 0 yields no tee here and leaves the hole to the fallback.
  if (!(l > 0.25 * line_length)) return std::nullopt;
  // The colour doubles as the name; without one the name stays empty for name_tees to fill.
  return InferredTee{candidate.colour.value_or(std::string()), candidate.colour, candidate.pos, l,
                     vask::Provenance::Osm};
}

std::vector<InferredTee> candidate_tees(std::span<const MappedTee> kept, std::span<const Point2> line) {
  const double length = geom::polyline_length(line);
  std::vector<InferredTee> out;
  for (const MappedTee& c : kept) {
    if (auto tee = tee_from_candidate(c, line, length)) out.push_back(std::move(*tee));
  }
  return out;
}

// Expects the list sorted longest first, so the longest tee of a cluster survives. Comparison is
// with the last tee kept, not the last one seen: with tees at 0, 3 and 6 m along a line, the one
// at 3 goes and the one at 6 stays.
std::vector<InferredTee> dedup_points(std::vector<InferredTee> tees) {
  std::vector<InferredTee> out;
  for (InferredTee& t : tees) {
    if (!out.empty() && dist(t.pos, out.back().pos) < 4.0) continue;
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<InferredTee> tees_of_hole(std::size_t index, std::span<const Polyline> lines,
                                      const features::Features& features, vask::Provenance fallback,
                                      std::span<const Polyline> others) {
  // The other courses' lines join in so that a tee area where one of their holes starts gives a
  // candidate at that start, which assign_candidates can then leave to that hole.
  std::vector<Polyline> all(lines.begin(), lines.end());
  all.insert(all.end(), others.begin(), others.end());
  std::vector<MappedTee> candidates = tee_area_candidates_of_lines(features.tees, features.tee_points, all);
  for (const auto& node : features.tee_points) candidates.push_back({node.pos, tee_tag_colour(node.tags)});
  const std::vector<Polyline> sides = tee_side_segments(lines);
  const std::vector<Polyline> other_sides = tee_side_segments(others);
  const std::vector<MappedTee> kept = assign_candidates(candidates, index, sides, lines, other_sides, others);
  const Polyline& line = lines[index];
  std::vector<InferredTee> tees = candidate_tees(kept, line);
  sort_longest_first(tees);
  tees = dedup_points(std::move(tees));
  // Guarantees at least one tee, since synthesize_tees takes the front of the list unchecked. The
  // line must have a point for this.
  if (tees.empty()) {
    tees.push_back({std::string(), std::nullopt, line.front(), geom::polyline_length(line), fallback});
  }
  return tees;
}

bool line_touches(std::span<const Point2> line, std::span<const Point2> polygon) {
  if (!line.empty() && polygon.size() >= 3) {
    // Catches a wide hazard that surrounds a line point while its own vertices all lie more than
    // 50 m away.
    for (const Point2& p : line) {
      if (geom::polygon_contains(polygon, p)) return true;
    }
  }
  for (const Point2& v : polygon) {
    if (geom::distance_to_polyline(v, line) <= 50.0) return true;
  }
  return false;
}

std::vector<std::uint32_t> hazards_of_hole(std::span<const features::HazardRing> hazards,
                                           std::span<const Point2> path) {
  std::vector<std::uint32_t> ids;
  for (const auto& h : hazards) {
    if (line_touches(path, h.ring)) ids.push_back(h.id);
  }
  return ids;
}

// The limits are inclusive and synthesize_tees passes lengths rounded to 0.1 m, so 228.64 m
// arrives as 228.6 and is a par 3, while 228.7 is a par 4.
std::uint32_t par_from_length(double length_m) {
  if (length_m <= 228.6) return 3;
  if (length_m <= 429.768) return 4;
  if (length_m <= 630.936) return 5;
  return 6;
}

std::vector<InferredHole> synthesize_tees(std::span<const features::OsmHole> holes,
                                          const features::Features& features,
                                          std::span<const features::HazardRing> hazards, bool reconstructed,
                                          std::span<const Polyline> others) {
  // All lines are gathered before the loop, because the tees of one hole depend on how near the
  // other holes are.
  std::vector<Polyline> lines;
  lines.reserve(holes.size());
  for (const auto& h : holes) lines.push_back(h.points);

  std::vector<Point2> mapped_pins;
  for (const auto& pin : features.pins) mapped_pins.push_back(pin.pos);

  std::vector<InferredHole> out;
  out.reserve(holes.size());
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const features::OsmHole& osm_hole = holes[i];
    const Polyline& line = lines[i];
    const Point2 e = line.back();
    InferredHole hole;

    // Green: the nearest mapped green within 45 m of the line's end.
    std::optional<std::size_t> chosen;
    double chosen_distance = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < features.greens.size(); ++k) {
      const double d = green_distance(features.greens[k], e);
      // A green containing the line's end measures 0, so the first such green wins. One without an
      // outer ring is infinitely far and fails the limit.
      if (d <= 45.0 && d < chosen_distance) {
        chosen = k;
        chosen_distance = d;
      }
    }
    if (chosen) {
      hole.green = features::largest_ring(features.greens[*chosen]);
      hole.green_source = vask::Provenance::Osm;
    } else {
      hole.green = disc(estimated_green_centre(features.green_points, e), estimated_green_radius_m);
      hole.green_source = vask::Provenance::Estimated;
    }
    const Point2 g = green_reference(hole.green);

    // Affects only the fallback tee at the line's start: a start tagged as synthetic is marked
    // estimated, otherwise it counts as mapped.
    const auto synthetic = osm_hole.tags.find("lindoveau:synthetic_tee");
    const vask::Provenance fallback = (synthetic != osm_hole.tags.end() && synthetic->second == "yes")
                                          ? vask::Provenance::Estimated
                                          : vask::Provenance::Osm;
    hole.tees = tees_of_hole(i, lines, features, fallback, others);

    // Play line from the longest tee; lengths recomputed on each new line
    // until the longest tee starts it. A tee measures longest on the line
    // it starts, so each new line starts at a tee longer than the last one
    // and the search ends; a tee chosen a second time (a rounding tie) ends
    // it too, the lengths staying those of the line kept.
    std::vector<Point2> path = play_line(hole.tees.front().pos, line, g);
    std::vector<Point2> tried{path.front()};
    for (;;) {
      // Replaces the lengths from tees_of_hole, which ran to the mapped line's end, with lengths
      // to the green point, to one decimal: 312.46 becomes 312.5.
      for (InferredTee& t : hole.tees) t.length_m = common::round_half_away(10.0 * length_to_end(t.pos, path)) / 10.0;
      sort_longest_first(hole.tees);
      const Point2 first = hole.tees.front().pos;
      // Exact comparison works because path starts are copies of tee positions, never recomputed.
      // Each further pass adds a new position to the tried ones, so the passes cannot outnumber
      // the tees.
      if (first == path.front() || std::find(tried.begin(), tried.end(), first) != tried.end()) break;
      tried.push_back(first);
      path = play_line(first, line, g);
    }
    hole.path = std::move(path);

    // Must follow the last sort, as the names depend on the final order.
    name_tees(hole.tees);

    if (osm_hole.par && *osm_hole.par >= 3 && *osm_hole.par <= 6) {
      hole.par = *osm_hole.par;
      hole.par_source = vask::Provenance::Osm;
    } else {
      const std::size_t u = hole.tees.size();
      // Three tees use the middle one and four use the third longest (index 2); one or two use the
      // longest.
      const double l = u >= 3 ? hole.tees[u / 2].length_m : hole.tees.front().length_m;
      hole.par = par_from_length(l);
      hole.par_source = vask::Provenance::Inferred;
    }

    // The list position stands in for a missing number. Either value only serves the sort below,
    // which is followed by renumbering.
    hole.number = osm_hole.ref_number.value_or(static_cast<std::uint32_t>(i + 1));
    hole.name = osm_hole.name;
    // Passes the play line's point just before the green, which is the tee itself when the line
    // has no points between.
    hole.pins = place_pins(hole.green, hole.path[hole.path.size() - 2], mapped_pins);
    hole.hazards = hazards_of_hole(hazards, hole.path);

    if (osm_hole.handicap && *osm_hole.handicap >= 1 && *osm_hole.handicap <= 18) {
      hole.handicap = *osm_hole.handicap;
      hole.handicap_source = vask::Provenance::Osm;
    } else {
      // An absent or out-of-range value is cleared, so that fill_stroke_indexes sees the hole as
      // having none.
      hole.handicap.reset();
      hole.handicap_source = vask::Provenance::Estimated;
    }
    hole.path_source = reconstructed ? vask::Provenance::Estimated : vask::Provenance::Osm;
    out.push_back(std::move(hole));
  }

  // Stable, so holes sharing a number keep their input order: 3, 3, 7 become 1, 2, 3. Stroke
  // indexes are filled after this, on the final order.
  std::stable_sort(out.begin(), out.end(),
                   [](const InferredHole& a, const InferredHole& b) { return a.number < b.number; });
  for (std::size_t i = 0; i < out.size(); ++i) out[i].number = static_cast<std::uint32_t>(i + 1);
  fill_stroke_indexes(out);
  return out;
}

}  // namespace lindoveau::infer
