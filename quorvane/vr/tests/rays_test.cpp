// Controller rays on the terrain, the frame target and the desktop mirror.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/course/scene_data.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/vr/rays.hpp"

namespace quorvane::vr {
namespace {

// Exercises the ray march over terrain with small height functions, then over a real course seen
// through its scene origin, and finally the helpers for the hit circle, the frame target and the
// mirror camera. The height functions stand in for the terrain, so a test can count the samples or
// return NaN.
TEST(VrTerrainRay, FlatGroundIsHitPreciselyAndSkyIsMissed) {
  auto flat = [](float, float) { return 0.0f; };
  // 45 degrees down from 1.5 m high, so the ground is met 1.5 m ahead, at z = -1.5.
  VrRay down{{0.0f, 1.5f, 0.0f}, glm::normalize(glm::vec3(0.0f, -1.0f, -1.0f))};
  auto hit = terrain_ray_hit(down, flat, 1500.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->y, 0.0f, 1e-4f);
  EXPECT_LE(hit->y, 0.0f + 1e-6f);  // the point found at or under the ground
  EXPECT_NEAR(hit->z, -1.5f, 1e-3f);

  int samples = 0;
  auto counting = [&](float, float) { ++samples; return 0.0f; };
  VrRay sky{{0.0f, 1.5f, 0.0f}, glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f))};
  EXPECT_FALSE(terrain_ray_hit(sky, counting, 1500.0f));
  EXPECT_NEAR(samples, 414, 2);
  // The march lengthens its steps with distance: going from 600 m to 1500 m costs only about 90
  // more samples, some 10 m each on average.
  samples = 0;
  EXPECT_FALSE(terrain_ray_hit(sky, counting, 600.0f));
  EXPECT_NEAR(samples, 324, 2);
}

TEST(VrTerrainRay, OriginUnderGroundHitsInTheFirstStepAndNanNeverCounts) {
  auto high = [](float, float) { return 10.0f; };
  // The origin is 9 m below the ground and the ray is level, so it never crosses the surface from
  // above; the hit must still come within 0.25 m.
  VrRay ray{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  auto hit = terrain_ray_hit(ray, high, 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_GE(-hit->z, 0.0f);
  EXPECT_LE(-hit->z, 0.25f);
  auto nan = [](float, float) { return std::numeric_limits<float>::quiet_NaN(); };
  EXPECT_FALSE(terrain_ray_hit(ray, nan, 100.0f));
}

TEST(VrTerrainRay, CourseHeightsAreReadThroughTheOrigin) {
  Course course = testing::flat_course(10, 10, 10.0, 0.0, 100.0, 2, 50.0f);
  // Course height 50 minus the origin's 40 gives 10, so the ray from 12 falls 2 m.
  Origin origin{20.0, 80.0, 40.0};  // ground at scene height 10
  VrRay down{{0.0f, 12.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
  auto hit = terrain_ray_hit(down, origin, course, 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->y, 10.0f, 1e-4f);
}

TEST(VrRays, HitCircleAndFrameTarget) {
  // The radius is 1 % of the distance, held between 0.08 and 3: 50 m gives 0.5, while 1 m and 1000
  // m reach the limits.
  EXPECT_FLOAT_EQ(hit_circle_radius(1.0f), 0.08f);
  EXPECT_FLOAT_EQ(hit_circle_radius(50.0f), 0.5f);
  EXPECT_FLOAT_EQ(hit_circle_radius(1000.0f), 3.0f);
  EXPECT_NEAR(*frame_target_from_period(11'100'000), 0.0111f, 1e-7f);
  // Periods are in nanoseconds and both limits are excluded: 4 ms and 50 ms give no target, 49.999
  // ms does.
  EXPECT_FALSE(frame_target_from_period(4'000'000));
  EXPECT_FALSE(frame_target_from_period(50'000'000));
  EXPECT_FALSE(frame_target_from_period(0));
  EXPECT_TRUE(frame_target_from_period(49'999'000));
}

TEST(VrMirror, EasesNearTheHeadAndJumpsBeyondTwoMetres) {
  engine::Transform cam = engine::Transform::from_xyz(0.0f, 1.7f, 0.0f);
  engine::Transform near = engine::Transform::from_xyz(1.0f, 1.7f, 0.0f);
  near.rotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  engine::Transform eased = mirror_step(cam, near, 0.125f);
  // 0.125 s at a rate of 8 per second gives the exponent -1, so about 63 % of the way is covered,
  // in position and in angle alike.
  float a = 1.0f - std::exp(-1.0f);
  EXPECT_NEAR(eased.translation.x, a, 1e-5f);
  EXPECT_NEAR(glm::angle(eased.rotation), 0.5f * a, 1e-4f);
  engine::Transform far = engine::Transform::from_xyz(3.0f, 1.7f, 0.0f);
  far.scale = glm::vec3(2.0f);
  // Beyond two metres the target is returned whole, scale included, however short the frame.
  EXPECT_EQ(mirror_step(cam, far, 0.01f), far);
}

}  // namespace
}  // namespace quorvane::vr
