// The package's extension layer: per-hole green front and back points,
// layup points snapped onto the fairway, tee colours, the course's tee sets
// and recommended conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"
#include "vask/extensions.hpp"

namespace lindoveau::extras {

using vask::Point2;
using vask::Point3;

// A point of a resampled line and its distance from the line's start.
struct LineSample {
  double s = 0.0;
  Point2 p;
  friend bool operator==(const LineSample&, const LineSample&) = default;
};

// Samples every `spacing` metres or less along each segment, then the end.
std::vector<LineSample> resample_line(std::span<const Point2> line, double spacing);

// The point at distance s along the line (the last point beyond its end).
// The line has at least one point.
Point2 point_at_distance(std::span<const Point2> line, double s);

// [x, y, z] with z sampled from the heights (cell values at cell centres),
// all three rounded to 0.01 m.
Point3 lift_point(Point2 p, const raster::FloatGrid& heights);
std::vector<Point3> lift_points(std::span<const Point2> points, const raster::FloatGrid& heights);

// The green's front and back along the line of play, or none.
std::optional<std::pair<Point2, Point2>> green_front_back(const infer::HolePlan& hole);

// Layup candidates (distance along the path, point), nearest the tee first,
// before snapping: one short of a hazard on the line, one 100 yd before the
// green on long par-5 holes.
std::vector<std::pair<double, Point2>> layup_candidates(const infer::HolePlan& hole,
                                                        std::span<const infer::HazardPlan> hazards);

// The first point p + 1.5 k n, then p - 1.5 k n, for k in [first, last],
// whose surface cell is fairway.
std::optional<Point2> find_fairway_across(const raster::ByteGrid& surface, Point2 p, Point2 n, int first_step,
                                          int last_step);

// Moves each candidate off the fairway sideways onto it (at most 19.5 m).
std::vector<Point2> snap_to_fairway(std::span<const std::pair<double, Point2>> candidates,
                                    const raster::ByteGrid& surface, std::span<const Point2> path, double length);
inline std::vector<Point2> snap_layups(std::span<const std::pair<double, Point2>> candidates,
                                       std::span<const Point2> path, double length,
                                       const raster::ByteGrid& surface) {
  return snap_to_fairway(candidates, surface, path, length);
}

// The extension record of one hole.
vask::HoleExtensions extend_hole(const infer::HolePlan& hole, std::span<const infer::HazardPlan> hazards,
                                 const raster::ByteGrid& surface, const raster::FloatGrid& heights);

// The whole extension layer (holes in final order).
vask::Extensions build_extensions(std::span<const infer::InferredHole> holes,
                                  std::span<const features::HazardRing> hazards, const raster::ByteGrid& surface,
                                  const raster::FloatGrid& heights, double stimp, double elevation_m);

}  // namespace lindoveau::extras
