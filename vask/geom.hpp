// Planar geometry on package points: distances to segments, rings, polylines
// and polygons, lengths, areas and centroids. Rings and polygons are closed
// implicitly (the last point joins the first); polylines are open.
#pragma once

#include <span>

#include "vask/point.hpp"

namespace vask::geom {

double distance_to_segment(Point2 p, Point2 a, Point2 b);
// +inf for an empty ring.
double distance_to_ring(Point2 p, std::span<const Point2> ring);
// +inf for an empty polyline; the last point is not joined to the first.
double distance_to_polyline(Point2 p, std::span<const Point2> polyline);
// 0 inside (even-odd rule), else the distance to the outline; +inf when empty.
double distance_to_polygon(Point2 p, std::span<const Point2> polygon);
double polyline_length(std::span<const Point2> polyline);
// Never negative; 0 for fewer than 3 points.
double polygon_area(std::span<const Point2> polygon);
// Area centroid, or the mean of the points when the area is degenerate; (0, 0) when empty.
Point2 polygon_centroid(std::span<const Point2> polygon);
// Even-odd test; a polygon of fewer than 3 points contains nothing.
bool polygon_contains(std::span<const Point2> polygon, Point2 p);

}  // namespace vask::geom
