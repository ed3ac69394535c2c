// Course bounds: the playing area and out-of-bounds zones of a course. The
// golf's mapped outline, refined on a raster when fences, walls, hedges or
// out-of-bounds lines are mapped along it: the part that the holes can reach
// without crossing one becomes the playing area, and large enclosed pockets
// become exclusion zones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "vask/holes.hpp"

namespace lindoveau::bounds {

using features::Polyline;
using features::Ring2;
using vask::Point2;

struct CourseBounds {
  Ring2 polygon;                  // playing area
  std::vector<Ring2> exclusions;  // out-of-bounds zones inside it
  std::vector<vask::BoundaryLine> lines;
  bool refined = false;
  vask::Provenance source = vask::Provenance::Estimated;
};

// `seeds`: per hole its play line, one single-point line per tee, and its
// green outline closed by repeating its first point.
CourseBounds course_bounds(const features::AreaFeature& outline, const features::Features& features,
                           std::span<const Polyline> seeds);

// One outline for several golf areas played as one course (a front and a
// back nine mapped apart): their union traced on a raster of 1 m cells (2 m
// beyond 9 km²), reaching one cell beyond the areas and closing gaps of up
// to two cells; the convex hull of their outer rings when they do not join
// into one piece. The inner rings are kept; element and tags are the first
// area's. At least one area, each with an outer ring.
features::AreaFeature joined_outline(std::span<const features::AreaFeature> areas);
// Shoelace area, positive for a counter-clockwise ring.
double signed_area(std::span<const Point2> ring);
// The convex hull, counter-clockwise, of the points (at least three not in line).
Ring2 convex_hull(std::vector<Point2> points);

// Barrier ways running along the outline and out-of-bounds lines on it.
std::vector<vask::BoundaryLine> boundary_lines(const features::AreaFeature& outline,
                                               const features::Features& features);

// The largest ring of every out-of-bounds area whose centroid lies inside
// the outline.
std::vector<Ring2> oob_exclusions(const features::AreaFeature& outline,
                                  std::span<const features::AreaFeature> oob_areas);

// Closed outlines of the non-zero cells (row-major, `cols` x `rows`), outer
// outlines counter-clockwise, holes clockwise; `origin` is the north-west
// corner.
std::vector<Ring2> closed_contours(std::span<const std::uint8_t> cells, std::uint64_t cols, std::uint64_t rows,
                                   double cell_size, Point2 origin);

// Douglas–Peucker on an open line: the interior point farthest from the
// first–last segment (the later on ties) splits it while farther than the
// tolerance.
Polyline simplify_line(std::span<const Point2> points, double tolerance);
// A ring split at the vertex farthest from its first one, each half
// simplified; rings of at most 7 points unchanged.
Ring2 simplify_ring(std::span<const Point2> ring, double tolerance);
// Points every `step` metres or less along each segment, then the last point.
Polyline densify(std::span<const Point2> polyline, double step);

}  // namespace lindoveau::bounds
