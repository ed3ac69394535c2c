/*
 * Turns the state of a trip into what is shown in one frame: eye and body poses, wheel rotations
 * and the field of view. The view functions read the terrain under the traveller and ease values
 * kept in Travel toward it, so they are meant to run once per frame with that frame's dt. Course
 * coordinates have height as the third axis, while scene coordinates have y up and z pointing
 * against course y. When a trip ends, wind_down resets Travel and returns the remaining work as
 * data for the caller to carry out.
 */
#include "quorvane/travel/apply.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quorvane/view/camera.hpp"

namespace quorvane::travel {
namespace {

constexpr double pi = std::numbers::pi;

// The axis has to be of unit length, since glm::angleAxis does not normalise it.
glm::quat about(glm::vec3 axis, double angle) { return glm::angleAxis(static_cast<float>(angle), axis); }

}  // namespace

double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// The exponential makes the result independent of the frame rate: two steps of dt / 2 leave the
// same remainder as one of dt. With rate 4 and dt 0.1 a step covers about 33 % of the gap.
double ease(double value, double goal, double rate, double dt) {
  return value + (goal - value) * (1.0 - std::exp(-rate * dt));
}

// The origin is subtracted in double precision before the cast, so large course coordinates don't
// lose their fine digits in float.
glm::vec3 scene_point(const Origin& origin, double x, double y, double height) {
  return {static_cast<float>(x - origin.x), static_cast<float>(height - origin.z),
          static_cast<float>(-(y - origin.y))};
}

// The rightmost factor acts first: roll, then pitch, then yaw. A heading of π/2 (course +y) gives
// no yaw, which matches scene_point sending +y to −z.
glm::quat heading_rotation(double heading, double pitch, double roll) {
  return about({0, 1, 0}, heading - pi / 2) * about({1, 0, 0}, pitch) * about({0, 0, 1}, roll);
}

float fov_step(Travel& t, float current, float dt) {
  if (!t.saved_fov) return current;
  const bool trip = t.phase != Phase::Idle;
  const float goal = trip ? (t.cart ? trip_fov_cart : trip_fov_walk) : *t.saved_fov;
  float fov = static_cast<float>(ease(current, goal, fov_rate, dt));
  // Easing only approaches its goal, so within 0.001 rad the saved value is set exactly and
  // forgotten. Later calls then return the current value untouched.
  if (!trip && std::abs(fov - *t.saved_fov) <= 0.001f) {
    fov = *t.saved_fov;
    t.saved_fov.reset();
  }
  return fov;
}

Pose walk_view(Travel& t, const Course& course, const Origin& origin, bool head_bob, float dt) {
  const double ground = course.height_at(t.position.x, t.position.y);
  // The first frame starts right on the ground; later ones follow it smoothly, which hides small
  // steps in the terrain.
  t.walk_height = t.walk_height ? ease(*t.walk_height, ground, 10.0, dt) : ground;
  // On a steep climb the smoothed height may lag at most 0.15 under the real ground.
  t.walk_height = std::max(*t.walk_height, ground - 0.15);
  // Strength of the head movement: 1 at speed 1.4, capped at 1.6 from speed 2.24 on, and 0 at
  // rest.
  const double b = head_bob ? std::clamp(t.speed / 1.4, 0.0, 1.6) : 0.0;
  const double sway = 0.01 * b * std::sin(t.step_phase);
  // The vertical bob runs at twice the rate of the sway, so the head dips twice for one swing from
  // side to side.
  const double bob = 0.018 * b * std::cos(2.0 * t.step_phase);
  const double ex = t.position.x + sway * std::sin(t.heading);
  const double ey = t.position.y - sway * std::cos(t.heading);
  const double eh = std::max(*t.walk_height + 1.7 + bob, ground + 1.2);
  return Pose{scene_point(origin, ex, ey, eh),
              heading_rotation(t.heading + t.look_yaw, t.look_pitch, 0.004 * b * std::sin(t.step_phase))};
}

CartView cart_view(Travel& t, const Course& course, const Origin& origin, std::optional<glm::vec3> seat_eye,
                   float dt) {
  // u points forward and l to the left, so h(fu, fl) reads the ground at an offset given in the
  // cart's own frame.
  const Point2d u{std::cos(t.heading), std::sin(t.heading)};
  const Point2d l{-std::sin(t.heading), std::cos(t.heading)};
  auto h = [&](double fu, double fl) {
    return course.height_at(t.position.x + fu * u.x + fl * l.x, t.position.y + fu * u.y + fl * l.y);
  };
  const double fl = h(0.83, 0.53), fr = h(0.83, -0.53), rl = h(-0.82, 0.53), rr = h(-0.82, -0.53);
  // Rise from rear to front over 1.65, the distance between the sampled axles (0.83 + 0.82). If
  // both front samples are 0.165 higher, the pitch is atan(0.1), about 0.1 rad nose up. Roll does
  // the same across 1.06, positive with the right side higher.
  const double pitch = std::atan2(((fl + fr) - (rl + rr)) / 2.0, 1.65);
  const double roll = std::atan2(((fr + rr) - (fl + rl)) / 2.0, 1.06);
  const double height = (fl + fr + rl + rr) / 4.0;
  if (t.body_pose) {
    t.body_pose->height = ease(t.body_pose->height, height, 8.0, dt);
    t.body_pose->pitch = ease(t.body_pose->pitch, pitch, 8.0, dt);
    t.body_pose->roll = ease(t.body_pose->roll, roll, 8.0, dt);
  } else {
    t.body_pose = BodyPose{height, pitch, roll};
  }
  const double ground = course.height_at(t.position.x, t.position.y);
  // On a crest the mean of the four samples can lie under the ground at the centre; this keeps the
  // body from sinking into it.
  t.body_pose->height = std::max(t.body_pose->height, ground - 0.05);

  CartView out;
  out.body.translation = scene_point(origin, t.position.x, t.position.y, t.body_pose->height);
  out.body.rotation = heading_rotation(t.heading, t.body_pose->pitch, t.body_pose->roll);

  const glm::vec3 e = seat_eye.value_or(glm::vec3(-0.27f, 1.52f, 0.16f));
  glm::vec3 eye = out.body.translation + out.body.rotation * e;
  // A slight shake that grows with speed up to 3 and vanishes at rest. It moves only the eye, not
  // the body.
  eye.y += static_cast<float>(0.0025 * std::min(std::abs(t.speed) / 3.0, 1.0) * std::sin(41.0 * t.elapsed));
  // eye is in scene space, hence the subtraction of origin.z from the course height.
  eye.y = std::max(eye.y, static_cast<float>(ground + 1.0 - origin.z));
  // Looking around is applied inside the body's frame, so the view tilts with the cart. At
  // look_pitch 0 the view points 0.12 rad downward.
  const glm::quat seat_rot = out.body.rotation * about({0, 1, 0}, t.look_yaw) * about({1, 0, 0}, t.look_pitch - 0.12);
  out.eye = Pose{eye, seat_rot};

  t.outside_blend = static_cast<float>(ease(t.outside_blend, t.outside_view ? 1.0 : 0.0, 5.0, dt));
  // Below this threshold the seated eye is used as it is, which saves the terrain lookup and the
  // rotation blend.
  if (t.outside_blend > 0.001f) {
    const float w = static_cast<float>(smoothstep(t.outside_blend));
    const Point2d back{t.position.x - 6.5 * u.x, t.position.y - 6.5 * u.y};
    // The outside camera stays above both the cart and the terrain 6.5 behind it, so a slope at
    // the back can't swallow it.
    const double back_h = std::max(t.body_pose->height + 2.6, course.height_at(back.x, back.y) + 1.5);
    const glm::vec3 from = scene_point(origin, back.x, back.y, back_h);
    const glm::vec3 to = scene_point(origin, t.position.x + 3.0 * u.x, t.position.y + 3.0 * u.y,
                                     t.body_pose->height + 0.8);
    const glm::quat outside_rot = view::look_rotation(from, to);
    out.eye.translation = eye * (1.0f - w) + from * w;
    out.eye.rotation = view::slerp_short(seat_rot, outside_rot, w);
  }
  return out;
}

Pose glide(const engine::Transform& start, const Pose& v, float elapsed) {
  const float w = static_cast<float>(smoothstep(std::clamp(elapsed / 0.8, 0.0, 1.0)));
  return Pose{start.translation * (1.0f - w) + v.translation * w, view::slerp_short(start.rotation, v.rotation, w)};
}

// Spin is applied first and steer second. In the other order the steering axis would turn round
// with the rolling wheel.
glm::quat wheel_rotation(bool front, double wheel_angle, double steer) {
  const glm::quat spin = about({1, 0, 0}, -wheel_angle);
  return front ? about({0, 1, 0}, steer) * spin : spin;
}

engine::Transform steering_transform(const engine::Transform& pose, double steer) {
  engine::Transform t = pose;
  t.rotation = pose.rotation * about({0, 1, 0}, -4.0 * steer);
  return t;
}

bool cart_in_line_of_play(Point2d cart, Point2d ball, Point2d aim) {
  // Distances are measured from a point 5 behind the ball. The corridor's half width is 0.8 ×
  // along + 2.5, so it is 6.5 beside the ball, and it runs from 7 behind the ball to 155 past it.
  const Point2d q{ball.x - 5.0 * aim.x, ball.y - 5.0 * aim.y};
  const Point2d v{cart.x - q.x, cart.y - q.y};
  const double along = aim.x * v.x + aim.y * v.y;
  const double across = std::abs(aim.y * v.x - aim.x * v.y);
  return along > -2.0 && along < 160.0 && across < 0.8 * along + 2.5;
}

TripWindDown wind_down(Travel& t, Point2d ball, Point2d aim) {
  TripWindDown out;
  // The end reason and the cart are copied out before the resets below erase them.
  const TripEnd end = t.end.value_or(TripEnd::Finished);
  const std::optional<engine::Entity> cart = t.cart_entity;
  t.end.reset();
  t.phase = Phase::Idle;
  t.route.reset();
  t.cart_entity.reset();
  t.trips += 1;
  // A skipped trip cuts instead of easing: the field of view is handed back at once and saved_fov
  // cleared, which leaves fov_step nothing to do. On the other path saved_fov is kept, and
  // fov_step eases back to it while Idle.
  if (end == TripEnd::Skipped) {
    out.snap = true;
    t.flyover_held = false;
    if (t.saved_fov) {
      out.restore_fov = t.saved_fov;
      t.saved_fov.reset();
    }
    out.remove_cart = cart;
    return out;
  }
  if (cart) {
    if (cart_in_line_of_play(t.position, ball, aim)) {
      out.remove_cart = cart;
    } else {
      // The parked place is taken from t.position and t.heading, which the resets above leave
      // alone.
      t.parked_cart = cart;
      t.parked_at = t.position;
      t.parked_heading = t.heading;
    }
  }
  if (t.flyover_held) {
    t.flyover_held = false;
    out.restart_flyover = true;
  }
  return out;
}

}  // namespace quorvane::travel
