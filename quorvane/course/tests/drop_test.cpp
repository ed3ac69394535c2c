#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/course.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

using testing::paint;

// A 100 m square fairway (1 m cells, west 0, north 100) with a pond over
// [40, 60] x [40, 60], hazard 1 of hole 1.
Course pond_course() {
  Course c = testing::flat_course(100, 100, 1.0, 0.0, 100.0, 2);
  paint(c, 6, [](double x, double y) { return x >= 40 && x <= 60 && y >= 40 && y <= 60; });
  vask::Hazard pond;
  pond.id = 1;
  pond.polygon = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
  c.package.hazards = {pond};
  vask::Hole hole;
  hole.number = 1;
  hole.hazards = {1};
  c.package.holes = {hole};
  return c;
}

constexpr Point2d entry{50, 45};
constexpr Point2d start{50, 5};
constexpr Point2d pin{50, 95};  // 90 m from the start

TEST(CourseDrop, DropZoneWhenDryInBoundsAndNotFartherFromThePin) {
  Course c = pond_course();
  c.package.hazards[0].drop_zone = vask::Point3{50, 4.5, 0};  // 0.5 m farther than the start
  const Place p = c.find_drop(entry, start, 1, pin);
  EXPECT_EQ(p, (Place{50, 4.5, 0, Lie::Fairway}));

  // Another hole's hazards are not looked at: line search.
  EXPECT_EQ(c.find_drop(entry, start, 2, pin), (Place{50, 37, 0, Lie::Fairway}));
}

TEST(CourseDrop, RefusedDropZoneFallsBackToTheLineSearch) {
  struct Case {
    const char* name;
    vask::Point3 zone;
    bool fence_south = false;
  };
  const Case cases[] = {
      {"two metres farther than the start", {50, 3, 0}},
      {"on water", {45, 45, 0}},
      {"out of bounds", {50, 4.5, 0}, true},
  };
  for (const Case& k : cases) {
    Course c = pond_course();
    c.package.hazards[0].drop_zone = k.zone;
    // A second hazard holding the entry, with a good zone, is never tried.
    vask::Hazard second = c.package.hazards[0];
    second.id = 2;
    second.drop_zone = vask::Point3{50, 4.5, 0};
    c.package.hazards.push_back(second);
    c.package.holes[0].hazards = {1, 2};
    if (k.fence_south) {
      vask::OutOfBounds oob;
      oob.polygon = {{0, 4.6}, {100, 4.6}, {100, 100}, {0, 100}};
      c.package.out_of_bounds = oob;
    }
    // The first line point whose eight neighbours at 3 m are all dry.
    EXPECT_EQ(c.find_drop(entry, start, 1, pin), (Place{50, 37, 0, Lie::Fairway})) << k.name;
  }
}

TEST(CourseDrop, HazardWithoutZoneIsPassedOver) {
  Course c = pond_course();
  vask::Hazard second = c.package.hazards[0];
  second.id = 2;
  second.drop_zone = vask::Point3{50, 4.5, 0};
  c.package.hazards.push_back(second);
  c.package.holes[0].hazards = {1, 2};
  EXPECT_EQ(c.find_drop(entry, start, 1, pin), (Place{50, 4.5, 0, Lie::Fairway}));
}

// A 120 m x 20 m strip (west 0, north 20) with a pond over x <= 10; the line
// runs east from (5, 10) to (115, 10).
Course strip(float slope) {
  std::vector<float> heights;
  for (int r = 0; r < 20; ++r) {
    for (int col = 0; col < 120; ++col) heights.push_back(slope * static_cast<float>(col + 0.5));
  }
  Course c = testing::grid_course(120, 20, 1.0, 0.0, 20.0, heights,
                                  std::vector<std::uint8_t>(120 * 20, 2));
  paint(c, 6, [](double x, double) { return x <= 10; });
  return c;
}

TEST(CourseDrop, SteepLineEndsFortyMetresPastTheFirstPlayablePoint) {
  const Course c = strip(0.15f);
  const Place p = c.find_drop({5, 10}, {115, 10}, 1, {200, 10});
  EXPECT_EQ(p.x, 12.0);  // first playable point (10, 10) + 2 m
  EXPECT_EQ(p.y, 10.0);
  EXPECT_EQ(p.lie, Lie::Fairway);
  EXPECT_NEAR(p.z, c.height_at(12, 10), 1e-12);

  // A gentle slope accepts the first point 3 m clear of the water.
  const Course gentle = strip(0.1f);
  EXPECT_EQ(gentle.find_drop({5, 10}, {115, 10}, 1, {200, 10}).x, 13.0);
}

TEST(CourseDrop, BunkerPointsAreNotDrops) {
  Course c = strip(0.0f);
  paint(c, 5, [](double x, double) { return x > 10 && x < 14; });
  const Place p = c.find_drop({5, 10}, {115, 10}, 1, {200, 10});
  EXPECT_EQ(p, (Place{14, 10, 0, Lie::Fairway}));
}

TEST(CourseDrop, NoPlayableLinePointSearchesRingsAroundTheEntry) {
  Course c = testing::flat_course(100, 100, 1.0, 0.0, 100.0, 2);
  paint(c, 6, [](double x, double y) { return x >= 20 && x <= 80 && y >= 20 && y <= 80; });
  const Place p = c.find_drop({50, 50}, {45, 50}, 1, {50, 95});
  EXPECT_NEAR(p.x, 80.0, 1e-9);  // first point (due east) of the 30 m ring
  EXPECT_NEAR(p.y, 50.0, 1e-9);
  EXPECT_EQ(p.lie, Lie::Fairway);

  // All water: the start point.
  Course lake = testing::flat_course(20, 20, 1.0, 0.0, 20.0, 6);
  EXPECT_EQ(lake.find_drop({10, 10}, {12, 12}, 1, {0, 0}), (Place{12, 12, 0, Lie::Other}));
  // A line of no length looks at the entry only.
  Course dry = testing::flat_course(20, 20, 1.0, 0.0, 20.0, 1);
  EXPECT_EQ(dry.find_drop({10, 10}, {10, 10}, 1, {0, 0}), (Place{10, 10, 0, Lie::Rough}));
}

TEST(CourseNearestInBounds, LeavesWrongGreensBunkersAndWater) {
  Course c = testing::flat_course(100, 100, 1.0, 0.0, 100.0, 2);
  paint(c, 3, [](double x, double y) { return std::hypot(x - 50, y - 50) <= 10; });
  // On the green: the first fairway point of the smallest ring, one metre farther out.
  EXPECT_EQ(c.nearest_in_bounds(Place{50, 50, 0, Lie::Green}), (Place{61, 50, 0, Lie::Fairway}));
  // Already allowed and in bounds: the place itself, height and lie from the course.
  EXPECT_EQ(c.nearest_in_bounds(Place{5, 5, 9, Lie::Other}), (Place{5, 5, 0, Lie::Fairway}));

  // Nothing allowed within 60 m: unchanged, lie Fringe.
  Course green = testing::flat_course(200, 200, 1.0, 0.0, 200.0, 3);
  EXPECT_EQ(green.nearest_in_bounds(Place{100, 100, 123, Lie::Green}),
            (Place{100, 100, 123, Lie::Fringe}));
}

}  // namespace
}  // namespace quorvane
