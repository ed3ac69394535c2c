/*
 * Drives the view's key handling, click-to-aim checks and shot replay directly, without an engine
 * app. A small fixture supplies the course, round and shot, while each test owns the camera state
 * and settings that the step function changes. Several tests call the step repeatedly on the same
 * state, because what matters is what one frame leaves for the next. The ray and replay tests use
 * positions whose results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/gfx/camera.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/view/input.hpp"

namespace quorvane::view {
namespace {

using testing::flat_course;
using testing::make_round;
using testing::straight_hole;

// Starting from both off, the steps give grid, heat map, both, then off again, so four presses
// return to the start.
TEST(ViewInput, GreenAidsCycleThroughFourStates) {
  Settings s;
  s.green_grid = false;
  s.green_heatmap = false;
  std::vector<std::pair<bool, bool>> seen;
  for (int i = 0; i < 4; ++i) {
    step_green_aids(s);
    seen.emplace_back(s.green_grid, s.green_heatmap);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, true}, {false, false}}));
}

TEST(ViewInput, F5CopiesThePoseOnlyWithACamera) {
  CamMode mode = CamMode::Hole;
  CamState cam;
  cam.free_pos = {1, 2, 3};
  // Without a camera the mode still switches, but the free pose keeps its earlier value.
  toggle_free_camera(mode, cam, nullptr);
  EXPECT_EQ(mode, CamMode::Free);
  EXPECT_EQ(cam.free_pos, glm::vec3(1, 2, 3));
  // Leaving the free camera goes to Auto, not back to the Hole mode it was entered from.
  toggle_free_camera(mode, cam, nullptr);
  EXPECT_EQ(mode, CamMode::Auto);
  engine::Transform t;
  t.translation = {5, 6, 7};
  // Building the rotation from yaw 0.4 and pitch 0.2 checks that the toggle recovers the same two
  // angles from a transform.
  t.rotation = free_rotation(0.4f, 0.2f);
  toggle_free_camera(mode, cam, &t);
  EXPECT_EQ(cam.free_pos, glm::vec3(5, 6, 7));
  EXPECT_NEAR(cam.free_yaw, 0.4f, 1e-5f);
  EXPECT_NEAR(cam.free_pitch, 0.2f, 1e-5f);
}

// The context holds raw pointers to the fixture's members, so the fixture has to outlive each
// step. A test changes the fixture between steps and the next context sees the change.
struct Fixture {
  Course course = flat_course(100, 700, 1.0, -50.0, 650.0, 2);
  Origin origin{};
  RoundRes round = make_round({straight_hole(1, 4, 300.0), straight_hole(2, 4, 300.0)}, GameSetup{});
  ShotState shot;
  ViewContext ctx() { return {&shot, &round, &course, &origin, Mode{0}, nullptr}; }
};

TEST(ViewInput, NewHoleFlyoverOncePerHoleBeforeFirstStroke) {
  Fixture f;
  Settings s;
  CamMode mode = CamMode::Auto;
  CamState cam;
  // No key is pressed: the flyover comes from the hole not having been seen yet.
  view_input_step({}, f.ctx(), mode, cam, s);
  EXPECT_EQ(cam.seen_hole, 0u);
  EXPECT_TRUE(cam.flyover);
  cam.flyover.reset();
  view_input_step({}, f.ctx(), mode, cam, s);
  EXPECT_FALSE(cam.flyover);  // same hole: no second flyover
  // The second hole is recorded as seen even though its flyover is skipped; otherwise the step
  // would take it for new again on the next frame.
  f.round.hole = 1;
  f.round.players[0].strokes = 1;
  view_input_step({}, f.ctx(), mode, cam, s);
  EXPECT_EQ(cam.seen_hole, 1u);
  EXPECT_FALSE(cam.flyover);  // the ball was already played
}

TEST(ViewInput, OAndPWaitForTheBallAndSpaceCancels) {
  Fixture f;
  Settings s;
  s.auto_flyover = false;
  CamMode mode = CamMode::Auto;
  CamState cam;
  // The hole is marked as seen and the automatic flyover is off, so whatever starts below comes
  // from the keys.
  cam.seen_hole = 0;
  f.shot.flight = Flight{};
  view_input_step({.o = true, .p = true}, f.ctx(), mode, cam, s);
  EXPECT_FALSE(cam.flyover);
  EXPECT_FALSE(cam.replay);
  f.shot.flight.reset();
  view_input_step({.p = true}, f.ctx(), mode, cam, s);
  EXPECT_FALSE(cam.replay);  // no shot played yet
  cam.last_shot = ShotReplay{};
  // A leftover time in the stored shot must not carry over: the replay starts at 0, not at 3.
  cam.last_shot->time = 3.0;
  view_input_step({.o = true, .p = true}, f.ctx(), mode, cam, s);
  ASSERT_TRUE(cam.flyover);
  ASSERT_TRUE(cam.replay);
  EXPECT_EQ(cam.replay->time, 0.0);
  view_input_step({.space = true}, f.ctx(), mode, cam, s);
  EXPECT_FALSE(cam.flyover);
  EXPECT_FALSE(cam.replay);
}

TEST(ViewInput, RayThroughViewportCentreAndMarch) {
  // The ground is level at height 5, which the hit point must return as its third value.
  const Course course = flat_course(400, 400, 1.0, -200.0, 200.0, 2, 5.0f);
  const Origin origin{0.0, 0.0, 0.0};
  engine::Camera3d lens;
  lens.fov_y = 0.8f;
  auto view_ray = [&](const engine::Transform& eye, glm::vec2 size, glm::vec2 point) -> std::optional<Ray> {
    const auto r = engine::viewport_to_world(lens, eye.matrix(), size, point);
    if (!r) return std::nullopt;
    return Ray{r->origin, r->direction};
  };
  // From (0, 20, 20) to (0, 5, 0) is 25 long, so the direction is (0, -0.6, -0.8). After 25 the
  // ray meets the ground at x = 0, z = 0.
  engine::Transform cam = engine::Transform::looking_at({0, 20, 20}, {0, 5, 0});
  const auto ray = view_ray(cam, {800, 600}, {400, 300});
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray->dir.y, -0.6f, 1e-4f);
  const auto hit = ray_ground_point(*ray, course, origin);
  ASSERT_TRUE(hit);
  EXPECT_NEAR((*hit)[0], 0.0, 1e-3);
  EXPECT_NEAR((*hit)[1], 0.0, 1e-3);
  EXPECT_EQ((*hit)[2], 5.0);
  // Looking at the sky finds nothing.
  engine::Transform up = engine::Transform::looking_at({0, 20, 0}, {0, 40, -10});
  const auto sky = view_ray(up, {800, 600}, {400, 300});
  ASSERT_TRUE(sky);
  EXPECT_FALSE(march_to_ground(*sky, course, origin));
  // A viewport of zero width yields no ray, and the caller has to cope with that.
  EXPECT_FALSE(view_ray(up, {0, 600}, {0, 0}));
}

TEST(ViewInput, ClickAimGuards) {
  Fixture f;
  CamState cam;
  // This is the allowed baseline: pointer off the interface, Auto camera, nothing playing, and no
  // online game. The cases below start from it.
  ClickContext c{false, CamMode::Auto, &cam, &f.shot, &f.round, nullptr};
  EXPECT_TRUE(click_aim_allowed(c));
  // Every case gets its own camera, shot, round and online state, so a change made by one cannot
  // leak into the next or into the baseline. The result is true when the changed context is
  // refused.
  auto refused = [&](auto change) {
    ClickContext d = c;
    CamState cam2;
    d.cam = &cam2;
    ShotState shot2;
    d.shot = &shot2;
    RoundRes round2 = f.round;
    d.round = &round2;
    PlayOnline online;
    change(d, cam2, shot2, round2, online);
    return !click_aim_allowed(d);
  };
  EXPECT_TRUE(refused([](ClickContext& d, auto&, auto&, auto&, auto&) { d.pointer_over_ui = true; }));
  EXPECT_TRUE(refused([](ClickContext& d, auto&, auto&, auto&, auto&) { d.mode = CamMode::Free; }));
  EXPECT_TRUE(refused([](auto&, CamState& c2, auto&, auto&, auto&) { c2.replay = ShotReplay{}; }));
  EXPECT_TRUE(refused([](auto&, CamState& c2, auto&, auto&, auto&) { c2.tour_active = true; }));
  EXPECT_TRUE(refused([](auto&, auto&, ShotState& s, auto&, auto&) { s.pause = 0.5f; }));
  EXPECT_TRUE(refused([](auto&, auto&, auto&, RoundRes& r, auto&) { r.over = true; }));
  // Player 1 may not aim a ball owned by player 2.
  EXPECT_TRUE(refused([](ClickContext& d, auto&, auto&, auto&, PlayOnline& o) {
    o.game_running = true;
    o.my_id = 1;
    o.owners = {2};
    d.online = &o;
  }));
  // Waiting for an echo refuses the click by itself; no running game is set here.
  EXPECT_TRUE(refused([](ClickContext& d, auto&, auto&, auto&, PlayOnline& o) {
    o.awaiting_echo = true;
    d.online = &o;
  }));
  // The counterpart of the ownership case: one's own ball can be aimed online, so a running game
  // alone is no reason to refuse.
  EXPECT_FALSE(refused([](ClickContext& d, auto&, auto&, auto&, PlayOnline& o) {
    o.game_running = true;
    o.my_id = 2;
    o.owners = {2};
    d.online = &o;
  }));
}

TEST(ViewInput, ReplayRecordsInterpolatesAndEnds) {
  CamState cam;
  Flight fl;
  // A point holds time, east, north and height, followed by one more value that the position does
  // not use.
  fl.result.trajectory = {{0.0, 0, 0, 0, 0}, {3.0, 0, 30, 10, 0}, {6.0, 0, 60, 0, 2}};
  fl.result.final_position = {0, 61, 0};
  fl.from = {0, 0, 0};
  record_last_shot(cam, fl);
  ASSERT_TRUE(cam.last_shot);
  // The clock is no longer 0, but the trajectory has grown to four points, so the stored shot is
  // replaced.
  fl.clock = 1.0;
  fl.result.trajectory.push_back({7.0, 0, 61, 0, 2});
  record_last_shot(cam, fl);
  EXPECT_EQ(cam.last_shot->result.trajectory.size(), 4u);
  fl.result.final_position = {9, 9, 9};
  record_last_shot(cam, fl);  // same length, clock not 0: unchanged
  EXPECT_EQ(cam.last_shot->result.final_position.x, 0.0);

  cam.last_shot->result.trajectory.pop_back();  // a 6-second flight
  cam.replay = cam.last_shot;
  const Origin origin{};
  // The clock advances by 2 x 0.75 = 1.5, halfway between the points at 0 and 3 s: 15 north and 5
  // up. The ball's radius is added so that it rests on the ground instead of sinking into it.
  auto ball = replay_step(cam, 2.0f, 0.75f, origin);  // clock 1.5
  ASSERT_TRUE(ball);
  EXPECT_NEAR(ball->z, -15.0f, 1e-4f);
  EXPECT_NEAR(ball->y, 5.0f + ball_radius_m, 1e-4f);
  // 5 s more makes 6.5, past the last point at 6 s. The ball holds that point, 60 north, and the
  // replay stays alive for a while.
  ball = replay_step(cam, 2.0f, 2.5f, origin);  // clock 6.5: resting at the end
  EXPECT_TRUE(cam.replay);
  EXPECT_NEAR(ball->z, -60.0f, 1e-4f);
  replay_step(cam, 2.0f, 0.26f, origin);  // clock 7.02: one second past the last point
  EXPECT_FALSE(cam.replay);

  ShotReplay single;
  single.result.trajectory = {{0.5, 1, 2, 3, 2}};
  single.result.final_position = {7, 8, 9};
  // With a single point there is nothing to interpolate: after its time the final position is
  // used, and before its time the point itself.
  single.time = 1.0;
  EXPECT_EQ(replay_position(single), (Point3{7, 8, 9}));
  single.time = 0.2;
  EXPECT_EQ(replay_position(single), (Point3{1, 2, 3}));
}

}  // namespace
}  // namespace quorvane::view
