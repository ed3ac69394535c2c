#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ballflight/launch_adjust.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 2 x 2 cells of 10 m, west 0, north 20; heights 0, 10 (north row), 20, 30.
Course two_by_two() {
  Course c = testing::grid_course(2, 2, 10.0, 0.0, 20.0, {0, 10, 20, 30}, {1, 2, 3, 4});
  c.package.terrain.min_z = -7.0;
  return c;
}

TEST(CourseQueries, BilinearHeightBetweenCellCentres) {
  const Course c = two_by_two();
  EXPECT_EQ(c.height_sample(5, 15), 0.0);
  EXPECT_EQ(c.height_sample(15, 15), 10.0);
  EXPECT_EQ(c.height_sample(10, 10), 15.0);
  EXPECT_EQ(c.height_sample(0, 20), 0.0);
  EXPECT_EQ(c.height_sample(20, 0), 30.0);
  EXPECT_EQ(c.height_sample(7.5, 15), 2.5);  // a quarter of the way between centres
  EXPECT_EQ(c.height_sample(20.001, 10), std::nullopt);
  EXPECT_EQ(c.height_sample(10, -0.001), std::nullopt);
  EXPECT_EQ(c.height_sample(nan, 10), std::nullopt);
  EXPECT_EQ(c.terrain_height(20.001, 10), std::nullopt);
  // Everyday heights clamp into the grid; NaN falls back to min_z.
  EXPECT_EQ(c.height_at(-100, 10), 10.0);
  EXPECT_EQ(c.height_at(500, 500), 10.0);
  EXPECT_EQ(c.height_at(nan, 0), -7.0);
  EXPECT_EQ(c.height_at(5, nan), -7.0);
}

TEST(CourseQueries, SurfaceCodeAndLieAtCellEdges) {
  const Course c = two_by_two();
  EXPECT_EQ(c.surface_code_at(0, 20), 1);
  EXPECT_EQ(c.surface_code_at(10, 15), 2);   // border: the cell east of it
  EXPECT_EQ(c.surface_code_at(5, 10), 3);    // border: the cell south of it
  EXPECT_EQ(c.surface_code_at(20, 15), 2);   // east edge: last column
  EXPECT_EQ(c.surface_code_at(20, 0), 4);    // south-east corner
  EXPECT_EQ(c.surface_code_at(-0.001, 15), 0);
  EXPECT_EQ(c.surface_code_at(nan, 15), 0);
  EXPECT_EQ(c.lie_at(-0.001, 15), Lie::Rough);
  EXPECT_EQ(c.lie_at(20, 0), Lie::Tee);

  const Lie lies[] = {Lie::Rough,    Lie::Rough,  Lie::Fairway, Lie::Green,
                      Lie::Tee,      Lie::Bunker, Lie::Other,   Lie::Cartpath,
                      Lie::Fringe,   Lie::Woods,  Lie::Other,   Lie::Fairway,
                      Lie::Other};
  for (int code = 0; code <= 12; ++code) {
    EXPECT_EQ(lie_of_code(static_cast<std::uint8_t>(code)), lies[code]) << code;
  }
  EXPECT_EQ(lie_of_code(200), Lie::Other);
}

TEST(CourseQueries, BoundsFromTheBoundaryOrTheGrid) {
  Course c = testing::flat_course(4, 4, 10.0, 0.0, 40.0, 2);
  c.surface[0] = 6;  // water in the north-west cell
  EXPECT_TRUE(c.in_bounds(0, 0));
  EXPECT_TRUE(c.in_bounds(40, 40));
  EXPECT_FALSE(c.in_bounds(40.01, 20));
  EXPECT_FALSE(c.in_bounds(nan, 20));

  vask::OutOfBounds oob;
  oob.polygon = {{5, 5}, {35, 5}, {35, 35}, {5, 35}};
  oob.exclusions = {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {{0, 0}, {30, 30}}};
  c.package.out_of_bounds = oob;
  EXPECT_TRUE(c.in_bounds(25, 25));
  EXPECT_FALSE(c.in_bounds(15, 15));  // inside the hole ring
  EXPECT_FALSE(c.in_bounds(2, 2));    // on the grid, outside the polygon
  EXPECT_TRUE(c.in_bounds(7, 33));    // in the water cell, still in bounds
  EXPECT_FALSE(c.is_playable(7, 33));  // but water is not playable
  EXPECT_TRUE(c.is_playable(25, 25));
  EXPECT_FALSE(c.is_playable(15, 15));

  // A boundary that lies partly off the grid: in bounds there, not playable.
  c.package.out_of_bounds->polygon = {{-50, -50}, {100, -50}, {100, 100}, {-50, 100}};
  c.package.out_of_bounds->exclusions.clear();
  EXPECT_TRUE(c.in_bounds(60, 60));
  EXPECT_FALSE(c.is_playable(60, 60));

  // An outer ring of two points is no boundary: the grid decides.
  c.package.out_of_bounds->polygon = {{0, 0}, {1, 1}};
  EXPECT_TRUE(c.in_bounds(2, 2));
  EXPECT_FALSE(c.in_bounds(60, 60));
}

TEST(CourseQueries, NormalFromFiveSamples) {
  const Course flat = testing::flat_course(4, 4, 1.0, 0.0, 4.0, 2, 3.0f);
  EXPECT_EQ(flat.normal_at(2, 2), (ballflight::Vec3{0, 0, 1}));

  // A plane rising 1 m per metre eastwards, cells of 0.2 m.
  std::vector<float> heights;
  for (int r = 0; r < 10; ++r) {
    for (int col = 0; col < 10; ++col) heights.push_back(static_cast<float>((col + 0.5) * 0.2));
  }
  const Course ramp = testing::grid_course(10, 10, 0.2, 0.0, 2.0, heights,
                                           std::vector<std::uint8_t>(100, 2));
  const ballflight::Vec3 n = ramp.normal_at(1.0, 1.0);
  EXPECT_NEAR(n.x, -1.0 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(n.y, 0.0, 1e-9);
  EXPECT_NEAR(n.z, 1.0 / std::sqrt(2.0), 1e-6);
  // Near the east edge the missing east sample takes the centre's height:
  // the slope comes from the western half-span only.
  const ballflight::Vec3 e = ramp.normal_at(1.9, 1.0);
  const double g = 2.0 * (1.9 - 1.65);
  EXPECT_NEAR(e.x, -g / std::sqrt(g * g + 1.0), 1e-5);
  EXPECT_NEAR(e.z, 1.0 / std::sqrt(g * g + 1.0), 1e-5);
  // Far outside the grid: straight up.
  EXPECT_EQ(ramp.normal_at(50, 50), (ballflight::Vec3{0, 0, 1}));
}

TEST(CourseQueries, SurfacePhysicsByCode) {
  Course c = testing::grid_course(4, 1, 1.0, 0.0, 1.0, std::vector<float>(4, 0.0f),
                                  {3, 8, 6, 12});
  const double green_rr = 3.3489 / (2.0 * 3.048) / 9.80665;
  const auto green = c.surface_at(0.5, 0.5);
  EXPECT_NEAR(green.rolling_resistance, green_rr, 1e-12);
  EXPECT_NEAR(green.rolling_resistance, 0.0560, 1e-4);
  EXPECT_EQ(green.restitution, 0.3);  // the package's green, firmness medium
  EXPECT_EQ(green.kind, ballflight::SurfaceKind::Ground);
  EXPECT_NEAR(c.surface_at(1.5, 0.5).rolling_resistance, 1.6 * green_rr, 1e-12);
  EXPECT_EQ(c.surface_at(2.5, 0.5).kind, ballflight::SurfaceKind::Water);
  const auto unknown = c.surface_at(3.5, 0.5);
  EXPECT_EQ(unknown, (ballflight::SurfaceSample{0.25, 0.55, 0.25, 0.4,
                                                ballflight::SurfaceKind::Ground}));
  // Outside the grid: code 0, the package's "outside" physics.
  EXPECT_EQ(c.surface_at(-5, 0.5).restitution, 0.2);

  c.stimp = 0.0;
  EXPECT_NEAR(c.surface_at(0.5, 0.5).rolling_resistance, 3.3489 / 0.002 / 9.80665, 1e-9);

  // Firmness: greens without the rolling factor, fairways with it.
  c.stimp = 10.0;
  c.green_firmness = 3;
  ballflight::SurfaceSample expect_green = green;
  expect_green = ballflight::green_firmness_physics(expect_green, 3);
  EXPECT_EQ(c.surface_at(0.5, 0.5), expect_green);
  EXPECT_NEAR(c.surface_at(0.5, 0.5).rolling_resistance, green_rr, 1e-12);

  Course fairway = testing::flat_course(2, 2, 1.0, 0.0, 2.0, 2);
  fairway.fairway_firmness = 4;
  const ballflight::SurfaceSample base{0.35, 0.4, 0.12, 0.7, ballflight::SurfaceKind::Ground};
  EXPECT_EQ(fairway.surface_at(1, 1), ballflight::fairway_firmness_physics(base, 4));
  EXPECT_NEAR(fairway.surface_at(1, 1).rolling_resistance, 0.12 * 0.75, 1e-12);
  // A bunker keeps its physics whatever the firmness.
  fairway.surface.assign(4, 5);
  EXPECT_EQ(fairway.surface_at(1, 1),
            (ballflight::SurfaceSample{0.1, 0.8, 0.6, 0.2, ballflight::SurfaceKind::Ground}));
}

}  // namespace
}  // namespace quorvane
