// Hole inference: completes every routed hole with its green, tees, play
// line, par, number, pins, hazards and stroke index. Mapped data first;
// what is missing is inferred and marked with its provenance.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/infer_types.hpp"

namespace lindoveau::infer {

using features::Polyline;

// Every hole, in final order (sorted by number, renumbered 1..n, stroke
// indexes completed). Every hole line has at least one point. `others`: the
// hole lines of the golf's other courses, which keep their own tees.
std::vector<InferredHole> synthesize_tees(std::span<const features::OsmHole> holes,
                                          const features::Features& features,
                                          std::span<const features::HazardRing> hazards, bool reconstructed,
                                          std::span<const Polyline> others = {});

// The tees of hole `index`, longest first; one fallback tee at the line's
// start when no mapped tee belongs to it. A tee nearer to one of `others`
// (lines of other courses) is not this hole's. The tee areas give their
// candidates as `tee_area_candidates_of_lines` does for all the lines.
std::vector<InferredTee> tees_of_hole(std::size_t index, std::span<const Polyline> lines,
                                      const features::Features& features, vask::Provenance fallback,
                                      std::span<const Polyline> others = {});

// 16 points around the centre, counter-clockwise from the east.
std::vector<Point2> disc(Point2 centre, double radius);
// The radius of the disc standing for a green the map gives no area for.
inline constexpr double estimated_green_radius_m = 12.0;

// The playing length from p: straight to the end of the segment nearest to
// p (the first line point ahead of its projection), then along the rest of
// the line; 0 for fewer than 2 points.
double length_to_end(Point2 p, std::span<const Point2> polyline);
inline double playing_length(Point2 p, std::span<const Point2> polyline) { return length_to_end(p, polyline); }

// Fills empty tee names ("T3", or "back"/"forward"... when all are empty).
void name_tees(std::vector<InferredTee>& tees);

// One candidate per tee area (centroid of its largest ring, colour of its tags).
std::vector<MappedTee> tee_area_candidates(std::span<const features::AreaFeature> tees);

// A tee strip reaching this far (metres) along a hole line from its start
// holds a forward tee near its end; this far, a middle tee between too.
// Tee boxes are 10 to 20 m long.
inline constexpr double strip_forward_m = 25.0;
inline constexpr double strip_middle_m = 35.0;
// The forward tee stands this far back from the strip's end (half a box).
inline constexpr double strip_end_inset_m = 5.0;

// The tee candidates of the tee areas for these hole lines. Where hole lines
// start inside a tee area, the area gives, for each of them, the line's start
// as its back tee (mappers begin the line at the back tee, while the area's
// centre lies forward of it in a long strip) and, when the area holds no
// mapped tee point and runs at least `strip_forward_m` along the line, a
// forward tee and possibly a middle tee on the line inside it, in that order
// along it. An area where no line starts gives its centroid, as
// `tee_area_candidates` does. The back tee keeps the area's colour.
std::vector<MappedTee> tee_area_candidates_of_lines(std::span<const features::AreaFeature> tees,
                                                    std::span<const features::PointFeature> tee_points,
                                                    std::span<const Polyline> lines);
// How far (metres) the line runs inside the area from its start, in steps of
// half a metre; 0 when it starts outside.
double run_inside(const features::AreaFeature& area, std::span<const Point2> line);
// The point `s` metres along the line (its last point beyond its end).
Point2 point_along(std::span<const Point2> line, double s);
inline std::vector<MappedTee> tee_candidates(std::span<const features::AreaFeature> tees) {
  return tee_area_candidates(tees);
}

// The first 45 % of a line by length (the line has at least one point).
Polyline tee_end_of_line(std::span<const Point2> line);
std::vector<Polyline> tee_side_segments(std::span<const Polyline> lines);

// The candidates at most 30 m from hole `index`, no nearer to any other hole
// of the course and no nearer to any of `others` (lines of other courses,
// with their tee sides `other_sides`).
std::vector<MappedTee> assign_candidates(std::span<const MappedTee> candidates, std::size_t index,
                                         std::span<const Polyline> tee_sides, std::span<const Polyline> lines,
                                         std::span<const Polyline> other_sides = {},
                                         std::span<const Polyline> others = {});
inline std::vector<MappedTee> keep_near_tees(std::span<const MappedTee> candidates, std::size_t index,
                                             std::span<const Polyline> lines, std::span<const Polyline> tee_sides) {
  return assign_candidates(candidates, index, tee_sides, lines);
}

// A tee when its playing length exceeds a quarter of the line's length.
std::optional<InferredTee> tee_from_candidate(const MappedTee& candidate, std::span<const Point2> line,
                                              double line_length);
std::vector<InferredTee> candidate_tees(std::span<const MappedTee> kept, std::span<const Point2> line);

// Drops each tee less than 4 m from the last tee kept.
std::vector<InferredTee> dedup_points(std::vector<InferredTee> tees);

// A line point inside the polygon, or a polygon vertex within 50 m of the line.
bool line_touches(std::span<const Point2> line, std::span<const Point2> polygon);
// Ids of the hazards that the line touches, in hazard order.
std::vector<std::uint32_t> hazards_of_hole(std::span<const features::HazardRing> hazards,
                                           std::span<const Point2> path);
inline std::vector<std::uint32_t> hazards_of_line(std::span<const Point2> line,
                                                  std::span<const features::HazardRing> hazards) {
  return hazards_of_hole(hazards, line);
}

// Par from a tee length: 3 up to 228.6 m, 4 up to 429.768 m, 5 up to
// 630.936 m, else 6.
std::uint32_t par_from_length(double length_m);

}  // namespace lindoveau::infer
