/*
 * Checks the practice range that range_course builds in memory, with no package folder behind it.
 * Its surface codes are probed at chosen points, then its flat ground, its limits and its single
 * hole, which must come out the same for every tee rank and pin day.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/range.hpp"

namespace quorvane {
namespace {

TEST(CourseRange, SurfaceCodesOfTheRange) {
  const Course c = course::range_course();
  EXPECT_EQ(c.width, 180u);
  EXPECT_EQ(c.height, 440u);
  EXPECT_EQ(c.surface.size(), 79200u);
  struct Case {
    double x, y;
    std::uint8_t code;
  };
  // Greens alternate between x = -12 and x = 12 at multiples of 45.72. A cell belongs by its
  // centre: with radius 11 around y = 137.16, the centre at 147.5 is inside and 148.5 is not.
  const Case cases[] = {
      {0, 0, 4},        {5.9, -5.9, 4},  {0, 100, 2},      {-12, 137.16, 3},
      {12, 137.16, 2},  {50, 100, 1},    {0, 400, 1},      {12, 91.44, 3},
      {-12, 45.72, 3},  {12, 182.88, 3}, {-12, 228.6, 3},  {29.5, 19.5, 1},
      {29.5, 20.5, 2},  {-12, 148.5, 2}, {-12, 147.5, 3},  {100, 100, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(c.surface_code_at(k.x, k.y), k.code) << k.x << "," << k.y;
  int tee_cells = 0;
  for (const auto code : c.surface) tee_cells += code == 4;
  // 12 x 12 cells of 1 m, matching a tee square from -6 to 6.
  EXPECT_EQ(tee_cells, 144);
  EXPECT_EQ(c.lie_at(0, 100), Lie::Fairway);
}

TEST(CourseRange, FlatBoundedByTheGridWithOneHole) {
  const Course c = course::range_course();
  EXPECT_EQ(c.height_at(0, 0), 0.0);
  EXPECT_EQ(c.height_at(-500, 900), 0.0);
  EXPECT_TRUE(c.in_bounds(-90, -30));
  EXPECT_TRUE(c.in_bounds(90, 410));
  EXPECT_FALSE(c.in_bounds(90.01, 0));
  EXPECT_FALSE(c.in_bounds(0, -30.01));
  EXPECT_EQ(c.package.course.name, "Practice");
  EXPECT_EQ(c.package.legal.data_license, "CC0-1.0");
  EXPECT_EQ(c.package.surfaces.size(), 12u);
  EXPECT_TRUE(c.folder.empty());
  EXPECT_TRUE(c.trees.empty());
  ASSERT_EQ(c.package.holes.size(), 1u);
  const auto& green = c.package.holes[0].green.polygon;
  ASSERT_EQ(green.size(), 16u);
  EXPECT_NEAR(green[0].x, -1.0, 1e-12);
  // Point 4 of 16 is a quarter turn on from point 0.
  EXPECT_NEAR(green[4].y, 137.16 + 11.0, 1e-12);

  for (const auto day : vask::all_pin_days) {
    for (const std::uint64_t rank : {0ull, 1ull, 9ull}) {
      const auto holes = c.build_holes(rank, day);
      ASSERT_EQ(holes.size(), 1u);
      EXPECT_EQ(holes[0].tee, (ballflight::Point3{0, 0, 0}));
      EXPECT_EQ(holes[0].pin, (ballflight::Point3{-12, 137.16, 0}));
      EXPECT_EQ(holes[0].length, 137.16);
      EXPECT_EQ(holes[0].par, 3u);
    }
  }
}

}  // namespace
}  // namespace quorvane
