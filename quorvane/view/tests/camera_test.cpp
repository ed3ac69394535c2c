/*
 * Checks the camera functions against poses worked out by hand on a flat course of height 0. Most
 * tests build a Fixture, set up a CamState, call camera_step with a frame and compare the returned
 * transform. Scene coordinates have y up and north along negative z, so a pin 300 m north lies at
 * z = -300. Setting cam.snap makes a step land on its target pose at once, which lets a test check
 * the pose without the glide.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::view {
namespace {

using testing::flat_course;
using testing::make_round;
using testing::straight_hole;

struct Fixture {
  Course course = flat_course(100, 700, 1.0, -50.0, 650.0, 2);  // fairway, height 0, y in [-50, 650]
  Origin origin{};
  RoundRes round = make_round({straight_hole(1, 4, 300.0)}, GameSetup{});
  Aim aim;  // north
  ShotState shot;

  // The frame holds pointers into the fixture, so the fixture must outlive it and later edits to
  // its shot or round show through. The shot pointer is set even when no flight exists.
  CameraFrame frame(float dt, glm::vec3 ball, CamMode mode = CamMode::Auto) {
    CameraFrame f;
    f.dt = dt;
    f.ball = ball;
    f.mode = mode;
    f.shot = &shot;
    f.round = &round;
    f.aim = &aim;
    f.course = &course;
    f.origin = &origin;
    return f;
  }
};

void expect_vec(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(ViewCamera, PolylinePointAt) {
  const std::vector<glm::vec3> path{{0, 0, 0}, {10, 0, 0}, {10, 0, -30}};
  auto p = polyline_point_at(path, 0.5f);  // 20 m along: 10 m into the second segment
  expect_vec(p.point, {10, 0, -10});
  expect_vec(p.dir, {0, 0, -1});
  // A fraction beyond 1 stops at the last point.
  p = polyline_point_at(path, 2.0f);
  expect_vec(p.point, {10, 0, -30});
  // A path without length has no direction; the result must be a zero vector, not NaN from
  // normalizing.
  const std::vector<glm::vec3> same{{1, 1, 1}, {1, 1, 1}};
  p = polyline_point_at(same, 0.5f);
  expect_vec(p.dir, {0, 0, 0});
}

TEST(ViewCamera, FlyoverWithoutCoursePathIsTeeToPin) {
  Fixture f;
  f.round.holes[0] = straight_hole(1, 5, 500.0);
  const Flyover fly = hole_flyover(f.course, f.round, f.origin);
  ASSERT_EQ(fly.path.size(), 2u);
  expect_vec(fly.path[1], {0, 0, -500});
  // The duration is length / 90 + 3 seconds, about 8.56 for 500 m. The 50 m hole below would get
  // 3.56 and is raised to the minimum of 4.
  EXPECT_NEAR(fly.duration, 500.0f / 90.0f + 3.0f, 1e-4f);
  f.round.holes[0] = straight_hole(1, 3, 50.0);
  EXPECT_EQ(hole_flyover(f.course, f.round, f.origin).duration, 4.0f);
  // A course path keeps its points but ends at the round's pin.
  vask::Hole h;
  h.number = 1;
  h.path = {{0, 0, 0}, {20, 100, 0}, {0, 60, 0}};
  f.course.package.holes = {h};
  const Flyover bent = hole_flyover(f.course, f.round, f.origin);
  ASSERT_EQ(bent.path.size(), 3u);
  expect_vec(bent.path[1], {20, 0, -100});
  // The path's own last point, 60 m out, gives way to the pin at 50 m.
  expect_vec(bent.path[2], {0, 0, -50});
}

TEST(ViewCamera, AddressViewGlidesAndBigMoveSnaps) {
  Fixture f;
  CamState cam;
  engine::Transform current;  // at the origin
  const glm::vec3 ball{0.0f, 0.0f, 0.0f};
  auto t = camera_step(cam, f.frame(0.1f, ball), current);
  ASSERT_TRUE(t);
  // The glide covers 1 - exp(-4 dt) of the way, about 0.33 for 0.1 s, starting from a camera at
  // the origin.
  const float k = 1.0f - std::exp(-0.4f);
  expect_vec(t->translation, glm::vec3(0.0f, 1.7f, 5.0f) * k);
  // Exactly 5 m: no snap.
  cam.last_ball = glm::vec3(0.0f, 0.0f, 5.0f);
  t = camera_step(cam, f.frame(0.1f, ball), current);
  expect_vec(t->translation, glm::vec3(0.0f, 1.7f, 5.0f) * k);
  // More than 5 m: jumps to the pose at once.
  cam.last_ball = glm::vec3(0.0f, 0.0f, 5.01f);
  t = camera_step(cam, f.frame(0.1f, ball), current);
  expect_vec(t->translation, {0.0f, 1.7f, 5.0f});
  // The jump uses up the snap flag, so the next step glides again.
  EXPECT_FALSE(cam.snap);
  // The camera looks toward the target 60 m ahead at 0.5 m.
  const glm::vec3 fwd = t->rotation * glm::vec3(0, 0, -1);
  expect_vec(fwd, glm::normalize(glm::vec3(0.0f, -1.2f, -65.0f)));
}

TEST(ViewCamera, HoleViewUsesAtLeastHundredMetres) {
  Fixture f;
  f.round.holes[0] = straight_hole(1, 3, 60.0);
  CamState cam;
  cam.snap = true;
  const auto t = camera_step(cam, f.frame(0.016f, {}, CamMode::Hole), engine::Transform{});
  // The view centres on the middle of the 60 m hole, at z = -30; the 55 m of height and setback
  // come from the 100 m minimum.
  expect_vec(t->translation, {0.0f, 55.0f, -30.0f + 55.0f});
}

TEST(ViewCamera, PuttStaysBehindStartAndFullShotSwitchesToChase) {
  Fixture f;
  Flight fl;
  fl.from = {0.0, 0.0, 0.0};
  fl.shot.putt = true;
  fl.result.trajectory = {{0.0, 0, 0, 0, 2}, {1.0, 0, 3, 0, 2}};
  fl.clock = 5.0;  // past the last sample
  f.shot.flight = fl;
  CamState cam;
  cam.snap = true;
  auto t = camera_step(cam, f.frame(0.016f, {0.0f, 0.0f, -3.0f}), engine::Transform{});
  // The ball is 3 m along, yet the camera stands 3 m behind the putt's start, not behind the ball.
  expect_vec(t->translation, {0.0f, 1.6f, 3.0f});

  f.shot.flight->shot.putt = false;
  f.shot.flight->result.trajectory = {{0.0, 0, 0, 0, 0}, {1.0, 0, 30, 5, 0}, {2.0, 0, 60, 0, 1}};
  f.shot.flight->clock = 0.5;
  cam.snap = true;
  t = camera_step(cam, f.frame(0.016f, {0.0f, 3.0f, -30.0f}), engine::Transform{});
  // Before the first bounce the camera stays 4.5 m behind the start, although the ball is already
  // 30 m out.
  expect_vec(t->translation, {0.0f, 2.0f, 4.5f});
  // At 1.5 the clock lies between the samples at 1.0 and 2.0. The later one counts as current, and
  // its last value of 1 triggers the chase.
  f.shot.flight->clock = 1.5;  // the current sample bounces: chase
  cam.snap = true;
  t = camera_step(cam, f.frame(0.016f, {0.0f, 0.0f, -50.0f}), engine::Transform{});
  expect_vec(t->translation, {10.0f, 10.0f, -50.0f + 28.0f});
}

TEST(ViewCamera, ShotDuringFlyoverEndsItAndSnaps) {
  Fixture f;
  CamState cam;
  start_flyover(cam, f.course, f.round, f.origin);
  auto t = camera_step(cam, f.frame(0.5f, {}), engine::Transform{});
  ASSERT_TRUE(cam.flyover);
  Flight fl;
  fl.shot.putt = true;
  f.shot.flight = fl;
  // A glide over 0.016 s would cover just a small part of the distance, so reaching the full
  // putting pose proves the snap.
  t = camera_step(cam, f.frame(0.016f, {}), engine::Transform{});
  EXPECT_FALSE(cam.flyover);
  expect_vec(t->translation, {0.0f, 1.6f, 3.0f});  // taken at once
}

TEST(ViewCamera, FreeCameraFliesAndStaysAboveGround) {
  Fixture f;
  CamState cam;
  cam.free_pos = {0.0f, 10.0f, 0.0f};
  CameraFrame fr = f.frame(1.0f, {}, CamMode::Free);
  fr.input.shift_left = true;
  fr.input.up = true;
  auto t = camera_step(cam, fr, engine::Transform{});
  // One second with shift held moves the camera 120 m north.
  expect_vec(t->translation, {0.0f, 10.0f, -120.0f});
  fr.input = {};
  fr.input.page_down = true;
  fr.dt = 1.0f;
  t = camera_step(cam, fr, engine::Transform{});
  // Page down would carry the camera from 10 m to below the ground; it is held 0.5 m above it.
  EXPECT_NEAR(t->translation.y, 0.5f, 1e-5f);
  fr.input = {};
  fr.input.right_mouse = true;
  fr.input.mouse_motion = {0.0f, -1000.0f};
  camera_step(cam, fr, engine::Transform{});
  // Pitch stops at 1.5 rad, just short of straight up at about 1.571.
  EXPECT_EQ(cam.free_pitch, 1.5f);
  fr.input = {};
  fr.input.scroll_y = 1.0f;
  fr.dt = 0.5f;
  const glm::vec3 before = cam.free_pos;
  camera_step(cam, fr, engine::Transform{});
  // One scroll unit over half a second gives 4 x 0.5 x 35 = 70 m. The distance is compared because
  // the pitched camera no longer moves along an axis.
  EXPECT_NEAR(glm::distance(before, cam.free_pos), 4.0f * 0.5f * 35.0f, 1e-3f);
}

TEST(ViewCamera, TravelOwnsTheCamera) {
  Fixture f;
  CamState cam;
  cam.travel_active = true;
  EXPECT_FALSE(camera_step(cam, f.frame(0.1f, {}), engine::Transform{}));
  // The ball's position is still recorded during travel, so the first step afterwards compares
  // against a recent one.
  EXPECT_TRUE(cam.last_ball);
}

TEST(ViewCamera, YawPitchRoundTripAndModeCycle) {
  const glm::quat q = free_rotation(0.7f, -0.3f);
  const auto [yaw, pitch] = yaw_pitch_of(q);
  EXPECT_NEAR(yaw, 0.7f, 1e-5f);
  EXPECT_NEAR(pitch, -0.3f, 1e-5f);
  EXPECT_EQ(next_cam_mode(CamMode::Auto), CamMode::Hole);
  EXPECT_EQ(next_cam_mode(CamMode::Green), CamMode::Auto);
  EXPECT_EQ(next_cam_mode(CamMode::Free), CamMode::Auto);
  // Looking straight down still gives a valid rotation.
  const glm::quat down = look_rotation({0, 10, 0}, {0, 0, 0});
  expect_vec(down * glm::vec3(0, 0, -1), {0, -1, 0});
}

}  // namespace
}  // namespace quorvane::view
