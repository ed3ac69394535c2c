// The flight model over a loaded course, through the terrain interface.
#include <gtest/gtest.h>

#include <cmath>

#include "ballflight/simulate.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/terrain.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

TEST(CourseFlight, ShotOnTheFixtureComesToRestOnTheCourse) {
  auto course = course::load_course(testing::fixture_course());
  ASSERT_TRUE(course.has_value()) << course.error().detailed();
  // The adapter holds a reference to the loaded course, so the course has to stay alive while
  // shots are simulated.
  const CourseTerrain terrain(*course);
  const auto holes = course->build_holes(0, vask::PinDay::Thursday);
  const HoleSetup& hole = holes[0];

  const ballflight::Vec3 start{hole.tee[0], hole.tee[1], hole.tee[2]};
  // The aim is the horizontal offset from tee to pin; its height part is zero, so a difference in
  // level does not enter it.
  const ballflight::Vec3 aim{hole.pin[0] - hole.tee[0], hole.pin[1] - hole.tee[1], 0.0};
  const ballflight::Launch launch{38.0, 24.0, 0.0, 8000.0, 0.0};  // a short iron
  const ballflight::Environment air = ballflight::make_environment(106.0, 15.0, 0.5);
  const ballflight::CupTarget cup{hole.pin[0], hole.pin[1], hole.pin[2]};
  const auto result =
      ballflight::simulate_shot(start, aim, launch, air, terrain, cup, ballflight::SimOptions{});

  // Holed is accepted because a cup is passed in; any other end stops the test before the
  // positions are compared.
  ASSERT_TRUE(result.end == ballflight::SimEnd::Rest || result.end == ballflight::SimEnd::Holed)
      << static_cast<int>(result.end);
  ASSERT_TRUE(result.first_landing.has_value());
  // The wide window checks the order of magnitude, so small changes in flight tuning do not fail
  // the test.
  EXPECT_GT(result.carry, 60.0);
  EXPECT_LT(result.carry, 160.0);
  const auto& rest = result.final_position;
  EXPECT_TRUE(course->inside_grid(rest.x, rest.y));
  EXPECT_NEAR(rest.z, course->height_at(rest.x, rest.y), 0.05);
  // The ball never sank into the ground along the way.
  for (const auto& p : result.trajectory) {
    const auto ground = course->terrain_height(p.x, p.y);
    // No height is given off the course, so this guards the dereference below and also shows that
    // the whole path stays over the terrain.
    ASSERT_TRUE(ground.has_value());
    EXPECT_GT(p.z, *ground - 0.05) << p.time;
  }
}

TEST(CourseFlight, PuttRollsToRestOnTheGreen) {
  auto course = course::load_course(testing::fixture_course());
  ASSERT_TRUE(course.has_value());
  const CourseTerrain terrain(*course);
  const auto hole = course->build_holes(0, vask::PinDay::Thursday)[0];
  // The offsets of 4 and 3 put the ball 5 m from the pin.
  const double sx = hole.pin[0] - 4.0;
  const double sy = hole.pin[1] - 3.0;
  ASSERT_EQ(course->lie_at(sx, sy), Lie::Green);
  const ballflight::Vec3 start{sx, sy, course->height_at(sx, sy)};
  // The direction (0.6, 0.8) has length 1 but is not the line to the pin, which would be (0.8,
  // 0.6). With no cup passed in, the roll is expected to end at rest.
  const auto result = ballflight::simulate_roll(
      start, {0.6, 0.8, 0.0}, 1.5, ballflight::make_environment(0, 15, 0.5), terrain, std::nullopt,
      ballflight::SimOptions{});
  ASSERT_EQ(result.end, ballflight::SimEnd::Rest);
  const auto& rest = result.final_position;
  // A lower bound on the distance catches a ball that stops as soon as it starts.
  EXPECT_GT(std::hypot(rest.x - sx, rest.y - sy), 0.3);
  EXPECT_NEAR(rest.z, course->height_at(rest.x, rest.y), 0.05);
}

TEST(CourseFlight, TerrainInterfaceAnswersFromTheCourse) {
  auto course = course::load_course(testing::fixture_course());
  ASSERT_TRUE(course.has_value());
  const CourseTerrain terrain(*course);
  // Calling through the base reference exercises the virtual overrides, as the flight model does.
  const ballflight::TerrainQuery& query = terrain;
  EXPECT_EQ(query.height_at(0, 0), course->height_sample(0, 0));
  // A point 1000 m east is off the course, and the missing height must come through as nullopt
  // rather than as a number.
  EXPECT_EQ(query.height_at(1000, 0), std::nullopt);
  EXPECT_EQ(query.normal_at(3, 4), course->normal_at(3, 4));
  EXPECT_EQ(query.surface_at(3, 4), course->surface_at(3, 4));

  // Straight through the first tree of the vegetation file, 1 m up.
  const auto& t = course->trees.front();
  const auto hit = query.tree_on_segment({t.position.x - 5, t.position.y, t.position.z + 1},
                                         {t.position.x + 5, t.position.y, t.position.z + 1});
  EXPECT_EQ(hit.kind, ballflight::TreeKind::Trunk);
  // The hit is on the side of the trunk facing the start, 0.22 m before its axis, not at the
  // centre.
  EXPECT_NEAR(hit.point.x, t.position.x - 0.22, 1e-9);
  // At a height of 200 the segment meets no tree, so the adapter's default hit is returned.
  const auto miss = query.tree_on_segment({0, 0, 200}, {1, 0, 200});
  EXPECT_EQ(miss.kind, ballflight::TreeKind::None);
}

}  // namespace
}  // namespace quorvane
