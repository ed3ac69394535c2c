// Course bounds: boundary lines, contours, simplification and refinement.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/bounds.hpp"
#include "vask/geom.hpp"

namespace lindoveau::bounds {
namespace {

// Corners run anticlockwise from the lower left.
features::AreaFeature rect(double x0, double y0, double x1, double y1) {
  features::AreaFeature a;
  a.outer.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  return a;
}
features::LineFeature line(std::vector<Point2> points, osm::Tags tags = {}) { return {std::move(points), {}, std::move(tags)}; }

// Shoelace sum, closed by the modulo: positive for anticlockwise rings and negative for clockwise
// ones, which tells outlines from holes below.
double signed_area(const Ring2& r) {
  double s = 0;
  for (std::size_t i = 0; i < r.size(); ++i) s += r[i].x * r[(i + 1) % r.size()].y - r[(i + 1) % r.size()].x * r[i].y;
  return s / 2;
}

TEST(Bounds, DensifyAndSimplify) {
  // Steps may not exceed 5, so a length of 12 is cut into three equal parts of 4 and not into 5, 5
  // and 2.
  EXPECT_EQ(densify(std::vector<Point2>{{0, 0}, {12, 0}}, 5.0), (Polyline{{0, 0}, {4, 0}, {8, 0}, {12, 0}}));
  EXPECT_EQ(densify(std::vector<Point2>{{3, 3}}, 5.0), (Polyline{{3, 3}}));
  EXPECT_TRUE(densify({}, 5.0).empty());
  // The middle point lies 0.5 off the chord, within the tolerance of 1, and goes; at 2 off it
  // stays.
  EXPECT_EQ(simplify_line(std::vector<Point2>{{0, 0}, {5, 0.5}, {10, 0}}, 1.0), (Polyline{{0, 0}, {10, 0}}));
  EXPECT_EQ(simplify_line(std::vector<Point2>{{0, 0}, {5, 2}, {10, 0}}, 1.0).size(), 3u);
  // A square with points along its sides keeps its four corners.
  const Ring2 ring{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
  EXPECT_EQ(simplify_ring(ring, 1.0), (Ring2{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // A ring of four points comes back untouched, even though 5, 0 lies on a straight side.
  const Ring2 small{{0, 0}, {5, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(simplify_ring(small, 1.0), small);
}

TEST(Bounds, ClosedContours) {
  // 3 x 3 cells with an empty centre: one outer outline and one hole.
  std::vector<std::uint8_t> cells(9, 1);
  cells[4] = 0;
  // The origin is the top left corner, so rows run down from y = 20 to 14. Three cells of 2 m give
  // 6 × 6 = 36, and the hole gives 2 × 2 with a negative sign.
  const auto rings = closed_contours(cells, 3, 3, 2.0, {10, 20});
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_DOUBLE_EQ(signed_area(rings[0]), 36.0);
  EXPECT_DOUBLE_EQ(signed_area(rings[1]), -4.0);
  // One vertex per cell edge, three on each of four sides; straight runs are not merged here.
  EXPECT_EQ(rings[0].size(), 12u);
  for (const auto& p : rings[0]) {
    EXPECT_TRUE(p.x >= 10 && p.x <= 16 && p.y >= 14 && p.y <= 20);
  }
}

TEST(Bounds, BoundaryLines) {
  const auto outline = rect(0, 0, 200, 200);
  features::Features f;
  std::vector<Point2> pts;
  // x = 230 is 30 m outside the outline and 300 is 100 m outside. Half the points being near is
  // not enough, while six of ten are.
  for (int i = 0; i < 10; ++i) pts.push_back({i < 5 ? 230.0 : 300.0, 20.0 * i});  // 5 of 10 within 40 m
  f.barriers.push_back(line(pts, {{"barrier", "wall"}}));
  // The first barrier holds its own copy of the points, so this changes just the second one.
  pts[5].x = 230;  // 6 of 10
  f.barriers.push_back(line(pts, {{"barrier", ""}}));
  f.oob_lines.push_back(line({{500, 500}, {600, 600}}));
  f.oob_lines.push_back(line({{100, 100}, {600, 600}}));
  const auto lines = boundary_lines(outline, f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind, "fence");
  EXPECT_EQ(lines[1].kind, "out_of_bounds");
  EXPECT_EQ(lines[1].source, vask::Provenance::Osm);
}

TEST(Bounds, UnrefinedWithoutLines) {
  auto outline = rect(0, 0, 200, 200);
  // A tiny second part, which must not show up in the resulting polygon.
  outline.outer.push_back({{300, 300}, {301, 300}, {301, 301}});
  features::Features f;
  f.oob_areas.push_back(rect(50, 50, 60, 60));
  // Far outside the outline, so it must not become an exclusion.
  f.oob_areas.push_back(rect(500, 500, 510, 510));
  const std::vector<Polyline> seeds{{{20, 100}, {150, 100}}};
  const auto b = course_bounds(outline, f, seeds);
  EXPECT_FALSE(b.refined);
  EXPECT_EQ(b.source, vask::Provenance::Estimated);
  EXPECT_EQ(b.polygon, outline.outer[0]);
  ASSERT_EQ(b.exclusions.size(), 1u);
  EXPECT_EQ(b.exclusions[0], f.oob_areas[0].outer[0]);
}

TEST(Bounds, FenceCutsTheOutline) {
  const auto outline = rect(0, 0, 200, 200);
  features::Features f;
  std::vector<Point2> fence;
  // Runs from y = -5 to 205, past the outline at both ends, so that it separates the strip east of
  // x = 170.
  for (int i = 0; i <= 21; ++i) fence.push_back({170, -5.0 + 10.0 * i});
  f.barriers.push_back(line(fence, {{"barrier", "fence"}}));
  // Covers a plain line, a single point and a closed loop. They all lie west of the fence, on the
  // side to be kept.
  const std::vector<Polyline> seeds{{{20, 100}, {150, 100}}, {{30, 30}}, {{140, 150}, {150, 160}, {140, 160}, {140, 150}}};
  const auto b = course_bounds(outline, f, seeds);
  ASSERT_TRUE(b.refined);
  EXPECT_EQ(b.source, vask::Provenance::Inferred);
  ASSERT_EQ(b.lines.size(), 1u);
  double max_x = 0;
  for (const auto& p : b.polygon) max_x = std::max(max_x, p.x);
  // The new edge follows grid cells, so it may miss x = 170 by a little.
  EXPECT_GE(max_x, 168.0);
  EXPECT_LE(max_x, 171.0);
  EXPECT_TRUE(vask::geom::polygon_contains(b.polygon, {150, 100}));
  EXPECT_TRUE(b.exclusions.empty());

  // A fence touching only a corner cuts off too little: the outline stays.
  features::Features corner;
  corner.barriers.push_back(line({{195, 205}, {205, 195}}));
  const auto c = course_bounds(outline, corner, seeds);
  EXPECT_FALSE(c.refined);
  // The fence is still reported as a boundary line, although it did not change the polygon.
  EXPECT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(c.polygon, outline.outer[0]);
}

TEST(Bounds, GridCellSize) {
  // Bounding boxes of 3 km x 3.1 km and 3 km x 3 km: both refine, the
  // coarser grid shows in the coordinates (multiples of 2 m).
  for (const auto& [h, even] : {std::pair{3100.0, true}, std::pair{3000.0, false}}) {
    const auto outline = rect(0.5, 0.5, 3000.5, h + 0.5);
    features::Features f;
    f.barriers.push_back(line({{2700, -10}, {2700, h / 2}, {2700, h + 10}}));
    const std::vector<Polyline> seeds{{{100, 100}, {2000, 1500}}};
    const auto b = course_bounds(outline, f, seeds);
    ASSERT_TRUE(b.refined);
    bool any_odd = false;
    // A single x that is not a multiple of 2 shows that the finer grid was used.
    for (const auto& p : b.polygon) any_odd |= std::fmod(std::abs(p.x), 2.0) != 0.0;
    EXPECT_EQ(any_odd, !even) << h;
  }
}

}  // namespace
}  // namespace lindoveau::bounds
