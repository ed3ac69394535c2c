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
