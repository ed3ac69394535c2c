/*
 * Drives `control_step` frame by frame on painted courses and checks speed, steering, footsteps,
 * requests and the ways a trip ends. A `Travel` carries everything from one frame to the next,
 * while the input stays fixed during a run, like keys held down. Once `end` is set the trip is
 * over and the helper stops stepping. The closing message is returned only by the step that ends
 * the trip, so tests that need it step by themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/format.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/travel/control.hpp"

namespace quorvane::travel {
namespace {

using quorvane::testing::flat_course;
using quorvane::testing::paint;

// 400 m × 400 m of fairway (code 2), west −200, north 200.
Course fairway() { return flat_course(400, 400, 1.0, -200.0, 200.0, 2); }

// The planned route is the straight line from start to target. The default heading of 0 faces
// east, so a target to the north is not approached by walking forward.
Travel trip(bool cart, Point2d at, Point2d target, double heading = 0.0) {
  Travel t;
  t.phase = Phase::Running;
  t.cart = cart;
  t.position = at;
  t.target = target;
  t.heading = heading;
  t.route = path_length({at, target});
  t.since_look = 10.0f;
  return t;
}

// Footsteps of the whole run gather in `steps`, or are dropped when none is given. The run may be
// shorter than `frames` if the trip ends first.
double run(Travel& t, const TravelInput& in, const Course& c, int frames, float dt = 0.05f,
           std::vector<TravelSound>* steps = nullptr) {
  std::vector<TravelSound> local;
  for (int i = 0; i < frames && !t.end; ++i) control_step(t, in, c, dt, steps ? *steps : local);
  return t.speed;
}

TEST(TravelControl, WalkingSpeeds) {
  const Course c = fairway();
  struct Case {
    TravelInput in;
    double speed;
  };
  TravelInput fwd;
  fwd.forward = true;
  TravelInput fast = fwd;
  fast.faster = true;
  TravelInput back;
  back.back = true;
  TravelInput diag = back;
  diag.right_letter = true;
  TravelInput both = fwd;
  both.back = true;
  // Forty frames of 0.05 s give 2 s to settle. Hurrying is 1.4 × 2.2 = 3.08, and straight back is
  // 1.4 × 0.7 = 0.98. Back with a sideways key keeps the full 1.4, and opposite keys cancel.
  for (const auto& [in, speed] : {Case{fwd, 1.4}, Case{fast, 3.08}, Case{back, 0.98}, Case{diag, 1.4}, Case{both, 0.0}}) {
    Travel t = trip(false, {0, 0}, {0, 150});
    run(t, in, c, 40);
    EXPECT_NEAR(t.speed, speed, 1e-9);
  }
  // On a bunker the walk slows to 0.84 m/s.
  Course sand = flat_course(400, 400, 1.0, -200.0, 200.0, 5);
  Travel t = trip(false, {0, 0}, {0, 150});
  run(t, fwd, sand, 40);
  EXPECT_NEAR(t.speed, 0.84, 1e-9);
}

TEST(TravelControl, FootstepsFollowTheDistanceWalked) {
  const Course c = fairway();
  Travel t = trip(false, {0, 0}, {150, 0});
  TravelInput fwd;
  fwd.forward = true;
  std::vector<TravelSound> steps;
  run(t, fwd, c, 120, 0.05f, &steps);
  const double walked = t.position.x;
  EXPECT_GT(walked, 7.5);
  // One step falls every 0.75 m of ground covered, not at a time interval. Walking 8.2 m, for
  // example, gives floor(10.93) = 10 steps.
  EXPECT_EQ(steps.size(), static_cast<std::size_t>(std::floor(walked / 0.75)));
  EXPECT_EQ(steps.back().surface, 2);
  EXPECT_FLOAT_EQ(steps.back().speed, 1.4f);
  // By cart: no footsteps.
  Travel cart = trip(true, {0, 0}, {150, 0});
  std::vector<TravelSound> none;
  run(cart, fwd, c, 60, 0.05f, &none);
  EXPECT_TRUE(none.empty());
  EXPECT_GT(cart.position.x, 5.0);
}

TEST(TravelControl, CartSteeringAndBraking) {
  const Course c = fairway();
  Travel t = trip(true, {0, 0}, {0, 190}, std::acos(-1.0) / 2);
  // The cart starts at its fast top speed, so holding forward and faster keeps 6.5 steady and only
  // the steering changes.
  t.speed = 6.5;
  TravelInput in;
  in.forward = in.faster = in.turn_left = true;
  run(t, in, c, 20, 0.02f);
  EXPECT_NEAR(t.speed, 6.5, 1e-9);
  EXPECT_NEAR(t.steer, 0.33, 1e-9);  // limit at 6 m/s and above

  Travel slow = trip(true, {0, 0}, {0, 190});
  TravelInput left;
  left.left_letter = true;
  run(slow, left, c, 40);
  // The lock narrows with speed: 0.55 rad at rest against 0.33 at full speed. Left is positive.
  EXPECT_NEAR(slow.steer, 0.55, 1e-9);  // at rest

  Travel brake = trip(true, {0, 0}, {190, 0});
  brake.speed = 3.0;
  TravelInput back;
  back.back = true;
  // Braking takes off 5 m/s each second: after 11 frames 3 − 5 × 0.55 = 0.25 remains, and the 12th
  // reaches zero. Only then does the same key start reversing, up to 2.2 m/s.
  run(brake, back, c, 11, 0.05f);
  EXPECT_GT(brake.speed, 0.0);
  run(brake, back, c, 1, 0.05f);
  EXPECT_NEAR(brake.speed, 0.0, 1e-9);  // stopped after 0.6 s
  run(brake, back, c, 60, 0.05f);
  EXPECT_NEAR(brake.speed, -2.2, 1e-9);
  EXPECT_LT(brake.wheel_angle, 30.0);
}

TEST(TravelControl, CartStopsBeforeAGreen) {
  Course c = fairway();
  paint(c, 3, [](double x, double) { return x > 10.0; });
  Travel t = trip(true, {0, 0}, {100, 0});
  TravelInput fwd;
  fwd.forward = true;
  run(t, fwd, c, 200);
  // The cart is held by a point 1.4 m ahead of its position, which may pass the green's edge at x
  // = 10 by less than one cell of 1 m. The lower bound makes sure it does not stop far too early.
  EXPECT_LT(t.position.x + 1.4, 10.0 + 1.0);
  EXPECT_GT(t.position.x, 6.0);
  EXPECT_EQ(t.speed, 0.0);
}

TEST(TravelControl, RequestsAndKeys) {
  const Course c = fairway();
  Travel t = trip(true, {0, 0}, {0, 100});
  TravelInput vt;
  vt.outside = vt.toggle_auto = true;
  run(t, vt, c, 1);
  EXPECT_TRUE(t.outside_view);
  // Both requests arrive in the same frame here.
  EXPECT_FALSE(t.auto_drive);  // v wins over t by cart

  Travel walk = trip(false, {0, 0}, {0, 100});
  TravelInput v;
  v.outside = true;
  run(walk, v, c, 1);
  EXPECT_FALSE(walk.outside_view);

  TravelInput tkey;
  tkey.toggle_auto = true;
  walk.position = {3, 4};
  run(walk, tkey, c, 1);
  EXPECT_TRUE(walk.auto_drive);
  // The route's first point is the position before this step moves the walker, not the start of
  // the trip.
  EXPECT_EQ(walk.route->points.front(), (Point2d{3, 4}));  // replanned from where the walker stands
  walk.look_yaw = 0.25;
  const double heading = walk.heading;
  TravelInput move;
  move.turn_right = true;
  std::vector<TravelSound> sink;
  // With a time step of 0 the turn key adds no rotation, so the change of heading is purely the
  // look angle. Folding it into the heading and clearing it keeps the view where it was when
  // control returns.
  control_step(walk, move, c, 0.0f, sink);
  EXPECT_FALSE(walk.auto_drive);  // any movement key hands control back
  EXPECT_NEAR(walk.heading, heading + 0.25, 1e-9);
  EXPECT_EQ(walk.look_yaw, 0.0);

  TravelInput ready;
  ready.ready = true;
  Travel r = trip(false, {0, 0}, {0, 100});
  run(r, ready, c, 1);
  EXPECT_EQ(r.end, TripEnd::Finished);
  // The request is handled before time and movement, so the ending step leaves `elapsed` at 0.
  EXPECT_EQ(r.elapsed, 0.0f);  // nothing else happened
}

TEST(TravelControl, EndOfTrip) {
  const Course c = fairway();
  std::vector<TravelSound> steps;
  Travel walk = trip(false, {0, 0}, {0, 2.19});
  auto line = control_step(walk, {}, c, 0.05f, steps);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "trajet terminé (arrivée) à 2.2 m de la balle");
  EXPECT_EQ(walk.end, TripEnd::Finished);

  Travel cart = trip(true, {0, 0}, {0, 6.9});
  cart.speed = 1.0;
  cart.heading = 0.0;  // driving across, slowing down
  // Being near the ball is not enough by cart: at this speed the trip goes on, and it ends only
  // after the cart has slowed down.
  EXPECT_FALSE(control_step(cart, {}, c, 0.05f, steps).has_value());
  run(cart, {}, c, 40);
  EXPECT_EQ(cart.end, TripEnd::Finished);

  // Automatic and blocked: ends after 3 s standing still.
  Course green = fairway();
  // The route runs straight across the green, which the cart may not enter, so automatic driving
  // can never get through.
  paint(green, 3, [](double x, double) { return x > 2.0; });
  Travel stuck = trip(true, {0, 0}, {60, 0});
  stuck.auto_drive = true;
  stuck.route = path_length({{0, 0}, {60, 0}});
  std::optional<std::string> last;
  // `last` is overwritten by each step. Since the loop stops on `end`, it is left holding the
  // message of the final one.
  for (int i = 0; i < 200 && !stuck.end; ++i) last = control_step(stuck, {}, green, 0.05f, steps);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(*last, common::format("trajet terminé (bloqué) à {:.1} m de la balle", 60.0 - stuck.position.x));
  EXPECT_EQ(stuck.speed, 0.0);
}

TEST(TravelControl, AutomaticWalkReachesTheBall) {
  const Course c = fairway();
  Travel t = trip(false, {0, 0}, {30, 20});
  t.auto_drive = true;
  std::vector<TravelSound> steps;
  std::optional<std::string> last;
  // The ball is about 36 m away, roughly 26 s at walking pace; the limit of 100 s only keeps a
  // walker that never arrives from looping for ever.
  for (int i = 0; i < 2000 && !t.end; ++i) last = control_step(t, {}, c, 0.05f, steps);
  ASSERT_TRUE(last.has_value());
  EXPECT_NE(last->find("arrivée"), std::string::npos) << *last;
  EXPECT_LT(t.look_pitch, -0.06);  // looking down at the ball
}

TEST(TravelControl, InputMapping) {
  engine::ButtonInput<engine::KeyCode> keys;
  engine::ButtonInput<engine::Key> logical;
  engine::ButtonInput<engine::MouseButton> mouse;
  // Letters are matched by the character typed, in either case, so they follow the keyboard
  // layout. Space and the numpad's Enter are read as physical keys.
  logical.press(engine::Key::character("Z"));
  logical.press(engine::Key::character("q"));
  keys.press(engine::KeyCode::Space);
  keys.press(engine::KeyCode::NumpadEnter);
  mouse.press(engine::MouseButton::Right);
  auto in = read_travel_input(keys, logical, mouse, {10.0f, -5.0f}, false, false, {});
  EXPECT_TRUE(in.forward && in.left_letter && in.skip && in.ready);
  EXPECT_FALSE(in.back || in.toggle_auto);
  // Mouse movement counts while the button is held, at 0.004 rad per unit: 10 gives 0.04 and −5
  // gives −0.02.
  EXPECT_NEAR(in.mouse_x, 0.04, 1e-9);
  EXPECT_NEAR(in.mouse_y, -0.02, 1e-9);

  in = read_travel_input(keys, logical, mouse, {10.0f, -5.0f}, true, true, TravelRequests{true, false, true});
  EXPECT_FALSE(in.forward || in.left_letter || in.ready);
  EXPECT_TRUE(in.skip && in.toggle_auto);  // the window's buttons still work
  EXPECT_EQ(in.mouse_x, 0.0);
}

TEST(TravelControl, WrapAndApproach) {
  const double pi = std::acos(-1.0);
  // 270° is the same direction as −90°, the shorter way round.
  EXPECT_NEAR(wrap_angle(3 * pi / 2), -pi / 2, 1e-12);
  EXPECT_NEAR(wrap_angle(-3 * pi / 2), pi / 2, 1e-12);
  // The third value is the largest change allowed. A step that would pass the target stops exactly
  // on it, which is what lets speeds be compared with 0 exactly.
  EXPECT_EQ(approach(1.0, 2.0, 5.0), 2.0);
  EXPECT_EQ(approach(1.0, -2.0, 0.5), 0.5);
}

}  // namespace
}  // namespace quorvane::travel
