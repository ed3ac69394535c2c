/*
 * Checks planar geometry helpers on small shapes whose answers can be worked out by hand:
 * distances to segments, open paths, rings and filled polygons, then lengths, areas and centroids.
 * Empty input gives an infinite distance, a zero length and a centroid at the origin.
 */
#include "vask/geom.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vask::geom {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// The first point is not repeated at the end; ring functions add the closing edge themselves.
const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Point2> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Geom, DistanceToSegment) {
  // A segment of zero length acts as a point, giving 5 from the 3-4-5 triangle.
  EXPECT_DOUBLE_EQ(distance_to_segment({3, 4}, {0, 0}, {0, 0}), 5.0);
  EXPECT_DOUBLE_EQ(distance_to_segment({5, 3}, {0, 0}, {10, 0}), 3.0);
  EXPECT_DOUBLE_EQ(distance_to_segment({13, 4}, {0, 0}, {10, 0}), 5.0);  // beyond b
  EXPECT_DOUBLE_EQ(distance_to_segment({-3, -4}, {0, 0}, {10, 0}), 5.0);  // beyond a
}

TEST(Geom, RingAndPolylineDifferByTheClosingEdge) {
  const std::vector<Point2> path{{0, 0}, {10, 0}, {10, 10}};
  EXPECT_DOUBLE_EQ(distance_to_polyline({0, 10}, path), 10.0);
  // The closing edge runs from (10, 10) to (0, 0) and passes 10/√2 = √50 from (0, 10), nearer than
  // the open path's 10.
  EXPECT_NEAR(distance_to_ring({0, 10}, path), std::sqrt(50.0), 1e-12);
  EXPECT_EQ(distance_to_ring({1, 1}, {}), inf);
  EXPECT_EQ(distance_to_polyline({1, 1}, {}), inf);
  const std::vector<Point2> one{{3, 4}};
  EXPECT_DOUBLE_EQ(distance_to_ring({0, 0}, one), 5.0);
  EXPECT_DOUBLE_EQ(distance_to_polyline({0, 0}, one), 5.0);
  // A point near the closing edge of the square gets that edge's distance.
  EXPECT_DOUBLE_EQ(distance_to_ring({-1, 5}, square), 1.0);
}

TEST(Geom, DistanceToPolygon) {
  EXPECT_EQ(distance_to_polygon({5, 5}, square), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_polygon({15, 5}, square), 5.0);
  const std::vector<Point2> two{{0, 0}, {10, 0}};
  // Two points enclose nothing, so the distance is to the segment between them.
  EXPECT_DOUBLE_EQ(distance_to_polygon({5, 2}, two), 2.0);
  EXPECT_EQ(distance_to_polygon({5, 2}, {}), inf);
}

TEST(Geom, LengthAndArea) {
  const std::vector<Point2> path{{0, 0}, {3, 4}, {3, 10}};
  // 5 for the first leg plus 6 for the second.
  EXPECT_DOUBLE_EQ(polyline_length(path), 11.0);
  EXPECT_EQ(polyline_length(std::vector<Point2>{{1, 1}}), 0.0);
  EXPECT_EQ(polyline_length({}), 0.0);
  const std::vector<Point2> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_DOUBLE_EQ(polygon_area(unit), 1.0);
  // Winding must not change the sign of the area.
  EXPECT_DOUBLE_EQ(polygon_area(clockwise), 1.0);
  EXPECT_EQ(polygon_area(std::vector<Point2>{{0, 0}, {1, 1}}), 0.0);
}

TEST(Geom, Centroid) {
  const std::vector<Point2> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(polygon_centroid(unit), (Point2{0.5, 0.5}));
  EXPECT_EQ(polygon_centroid(clockwise), (Point2{0.5, 0.5}));
  // Collinear points have zero area, so the area-weighted formula cannot be used; the mean of the
  // points is expected.
  EXPECT_EQ(polygon_centroid(std::vector<Point2>{{0, 0}, {1, 1}, {2, 2}}), (Point2{1, 1}));
  EXPECT_EQ(polygon_centroid({}), (Point2{0, 0}));
  EXPECT_EQ(polygon_centroid(std::vector<Point2>{{2, 3}}), (Point2{2, 3}));
  EXPECT_EQ(polygon_centroid(std::vector<Point2>{{0, 0}, {2, 4}}), (Point2{1, 2}));
  // Far from the origin, cross products near 1e12 would drown an area of 1 in rounding, so this
  // pins the precision of the result.
  std::vector<Point2> far = unit;
  for (Point2& p : far) {
    p.x += 1000000.0;
    p.y += 1000000.0;
  }
  const Point2 c = polygon_centroid(far);
  EXPECT_DOUBLE_EQ(c.x, 1000000.5);
  EXPECT_DOUBLE_EQ(c.y, 1000000.5);
}

}  // namespace
}  // namespace vask::geom
