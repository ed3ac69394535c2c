#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <limits>

#include "common/random.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/course/walk.hpp"

namespace quorvane {
namespace {

using ballflight::TreeKind;
using ballflight::Vec3;

vask::TreeInstance tree(double x, double y, double height, double crown) {
  vask::TreeInstance t;
  t.position = {x, y, 0.0};
  t.height = height;
  t.crown_radius = crown;
  return t;
}

Course with_trees(std::vector<vask::TreeInstance> trees) {
  Course c = testing::flat_course(10, 10, 10.0, 0.0, 100.0, 1);
  c.trees = std::move(trees);
  c.tree_cells = course::build_tree_cells(c.trees);
  return c;
}

TEST(CourseTreeSegment, TrunkAndCrownHits) {
  const Course c = with_trees({tree(5, 5, 10, 2)});

  // Horizontal, 1 m up, 0.1 m from the axis: the trunk, normal from the axis outward.
  const auto trunk = c.tree_on_segment({0, 5.1, 1}, {10, 5.1, 1});
  ASSERT_TRUE(trunk.has_value());
  EXPECT_EQ(trunk->kind, TreeKind::Trunk);
  const double dx = std::sqrt(0.22 * 0.22 - 0.01);
  EXPECT_NEAR(trunk->point.x, 5 - dx, 1e-9);
  EXPECT_NEAR(trunk->point.y, 5.1, 1e-12);
  EXPECT_NEAR(trunk->point.z, 1.0, 1e-12);
  EXPECT_NEAR(trunk->normal.x, -dx / 0.22, 1e-9);
  EXPECT_NEAR(trunk->normal.y, 0.1 / 0.22, 1e-9);
  EXPECT_EQ(trunk->normal.z, 0.0);

  // Falling straight down over the crown: a crown hit, never the trunk.
  const auto crown = c.tree_on_segment({5, 6, 20}, {5, 6, 0});
  ASSERT_TRUE(crown.has_value());
  EXPECT_EQ(crown->kind, TreeKind::Canopy);
  EXPECT_NEAR(crown->point.z, 6.2 + 3.8 * std::sqrt(0.75), 1e-9);
  const auto through_trunk = c.tree_on_segment({5.1, 5, 4}, {5.1, 5, 0});
  EXPECT_FALSE(through_trunk.has_value());

  // Passing more than 0.5 m above the top: skipped.
  EXPECT_FALSE(c.tree_on_segment({0, 5, 10.6}, {10, 5, 12}).has_value());
  // Starting inside the crown, or inside the trunk circle: no hit on that part.
  EXPECT_FALSE(c.tree_on_segment({5, 5, 6.2}, {20, 5, 6.2}).has_value());
  EXPECT_FALSE(c.tree_on_segment({5, 5.1, 1}, {10, 5.1, 1}).has_value());
}

TEST(CourseTreeSegment, NearestTreeAlongTheSegmentAndLongSegments) {
  // Index order and order along the segment differ.
  const Course c = with_trees({tree(30, 5, 10, 2), tree(10, 5, 10, 2)});
  const auto hit = c.tree_on_segment({0, 5, 1}, {40, 5, 1});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.x, 10 - 0.22, 1e-9);

  // More than 64 cells in the segment's box: no tree at all.
  EXPECT_FALSE(c.tree_on_segment({0, 5, 1}, {700, 5, 1}).has_value());
  // Non-finite ends reach no tree and do not loop.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(c.tree_on_segment({-inf, 5, 1}, {inf, 5, 1}).has_value());
}

TEST(CourseObstacles, SmallAndHugeRectanglesAgree) {
  std::vector<vask::TreeInstance> trees;
  common::SplitMix64 rng{7};
  for (int k = 0; k < 300; ++k) {
    const double x = static_cast<double>(rng.next_u64() % 2000000) / 1000.0;
    const double y = static_cast<double>(rng.next_u64() % 2000000) / 1000.0;
    trees.push_back(tree(x, y, 12, static_cast<double>(rng.next_u64() % 6000) / 1000.0));
  }
  trees.push_back(tree(std::numeric_limits<double>::quiet_NaN(), 5, 10, 2));
  Course c = testing::flat_course(200, 200, 10.0, 0.0, 2000.0, 1);
  c.trees = trees;
  c.tree_cells = course::build_tree_cells(c.trees);

  auto brute = [&](double x0, double y0, double x1, double y1) {
    std::vector<const vask::TreeInstance*> out;
    for (const auto& t : c.trees) {
      if (x0 <= t.position.x && t.position.x <= x1 && y0 <= t.position.y && t.position.y <= y1) {
        out.push_back(&t);
      }
    }
    return out;
  };
  const auto all = c.obstacles_near(0, 0, 2000, 2000);  // 40 000 cells: full scan
  EXPECT_EQ(all.size(), 300u);
  EXPECT_EQ(all, brute(0, 0, 2000, 2000));
  for (const auto& rect : {std::array<double, 4>{100, 100, 400, 300},
                           std::array<double, 4>{0, 0, 50, 2000},
                           std::array<double, 4>{1234.5, 17, 1600, 640}}) {
    EXPECT_EQ(c.obstacles_near(rect[0], rect[1], rect[2], rect[3]),
              brute(rect[0], rect[1], rect[2], rect[3]));
  }
}

// --- walking ----------------------------------------------------------------------

TEST(CourseWalk, SlidesAlongWaterAndStaysWhenSurrounded) {
  Course c = testing::flat_course(20, 20, 1.0, 0.0, 20.0, 2);
  testing::paint(c, 6, [](double x, double) { return x > 10 && x < 11; });
  const std::vector<Point2d> none;
  // Straight on.
  EXPECT_EQ(course::walk_step({5, 5}, {6, 6}, 0.3, 0.22, c, none), (Point2d{6, 6}));
  // Water ahead: the east-west move is refused, the walker slides north.
  EXPECT_EQ(course::walk_step({8, 5}, {10.5, 6}, 0.3, 0.22, c, none), (Point2d{8, 6}));
  // Water within the look-ahead margin also refuses the move.
  EXPECT_EQ(course::walk_step({9, 5}, {9.8, 5}, 0.3, 0.22, c, none), (Point2d{9, 5}));
  // No move asked.
  EXPECT_EQ(course::walk_step({5, 5}, {5, 5}, 0.3, 0.22, c, none), (Point2d{5, 5}));

  Course island = testing::flat_course(20, 20, 1.0, 0.0, 20.0, 6);
  island.surface[14 * 20 + 5] = 2;  // the cell holding (5.5, 5.5)
  EXPECT_EQ(course::walk_step({5.5, 5.5}, {7, 6.5}, 0.3, 0.22, island, none),
            (Point2d{5.5, 5.5}));
  // Leaving the grid is refused too.
  EXPECT_EQ(course::walk_step({0.5, 5}, {-1, 5}, 0.3, 0.22, c, none), (Point2d{0.5, 5}));
}

TEST(CourseWalk, KeepsClearOfTrunks) {
  const Course c = testing::flat_course(20, 20, 1.0, 0.0, 20.0, 2);
  const std::vector<Point2d> trunks{{10, 5}};
  const Point2d p = course::walk_step({8, 5}, {9.9, 5}, 0.3, 0.22, c, trunks);
  EXPECT_NEAR(p.x, 10 - 0.52, 1e-12);
  EXPECT_NEAR(p.y, 5, 1e-12);
  // Pushed onto the trunk's centre exactly: the walker stays.
  EXPECT_EQ(course::walk_step({8, 5}, {10, 5}, 0.3, 0.22, c, trunks), (Point2d{8, 5}));
}

TEST(CourseCostGrid, CostsBySurfaceFootprintAndSlope) {
  // x in [-10, 30], y in [-10, 30], 1 m cells.
  Course c = testing::flat_course(40, 40, 1.0, -10.0, 30.0, 3);
  const course::CostGridParams walk{false, 1.0, 1.0, 0.0};
  const course::CostGridParams cart{true, 1.0, 1.0, 0.0};
  const auto g = course::surface_cost_grid(0, 0, 10, 10, 10, walk, c);
  EXPECT_EQ(g.columns, 2u);
  EXPECT_EQ(g.rows, 2u);
  EXPECT_EQ(g.costs, std::vector<float>(4, 1.5f));
  EXPECT_TRUE(std::isinf(course::surface_cost_grid(0, 0, 10, 10, 10, cart, c).costs[0]));

  c.surface.assign(c.surface.size(), 7);  // cart path
  EXPECT_EQ(course::surface_cost_grid(0, 0, 10, 10, 10, walk, c).costs[3], 1.0f);
  EXPECT_EQ(course::surface_cost_grid(0, 0, 10, 10, 10, cart, c).costs[3], 0.35f);

  // A building cell under the footprint of node (10, 0) only.
  testing::paint(c, 10, [](double x, double y) { return x > 10 && x < 11 && y > 0 && y < 1; });
  const auto blocked = course::surface_cost_grid(0, 0, 10, 10, 10, walk, c);
  EXPECT_TRUE(std::isinf(blocked.costs[1]));  // node (k = 1, j = 0)
  EXPECT_EQ(blocked.costs[0], 1.0f);

  // A slope of 0.1: weighted, or refused above the largest slope.
  std::vector<float> ramp;
  for (int r = 0; r < 40; ++r) {
    for (int col = 0; col < 40; ++col) ramp.push_back(0.1f * static_cast<float>(col + 0.5));
  }
  Course hill = testing::grid_course(40, 40, 1.0, -10.0, 30.0, ramp,
                                     std::vector<std::uint8_t>(1600, 2));
  const auto weighted = course::surface_cost_grid(0, 0, 10, 10, 10, {false, 1.0, 1.0, 2.0}, hill);
  EXPECT_NEAR(weighted.costs[0], 1.2f, 1e-5f);
  const auto steep = course::surface_cost_grid(0, 0, 10, 10, 10, {false, 1.0, 0.05, 2.0}, hill);
  EXPECT_TRUE(std::isinf(steep.costs[0]));

  // A step that is not a positive number gives an empty grid.
  EXPECT_TRUE(course::surface_cost_grid(0, 0, 10, 10, 0.0, walk, c).costs.empty());
}

}  // namespace
}  // namespace quorvane
