// What a trip shows: the walking or seated view, the cart standing on the
// terrain, its wheels and steering wheel, the wider field of view, the glide
// away from the previous view, and what happens to the cart when a trip ends.
// Engine-free; `travel_apply` (systems.hpp) writes the results to the world.
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/travel/trip.hpp"

namespace quorvane::travel {

// Fields of view during a trip (radians).
inline constexpr float trip_fov_cart = 1.12f;
inline constexpr float trip_fov_walk = 0.96f;
inline constexpr float fov_rate = 4.0f;

struct Pose {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

double smoothstep(double t);
// value + (goal − value)(1 − e^(−k dt)).
double ease(double value, double goal, double rate, double dt);

// Course point (x, y, height) -> scene point.
glm::vec3 scene_point(const Origin& origin, double x, double y, double height);
// Yaw from a heading (yaw = h − π/2 about y), then pitch about x, then roll about z.
glm::quat heading_rotation(double heading, double pitch, double roll);

// The field of view of this frame while `saved_fov` exists: eases toward the
// trip's value (or back to the saved one). Clears `saved_fov` once back.
float fov_step(Travel& travel, float current_fov, float dt);

// On foot: updates `walk_height` and returns the eye.
Pose walk_view(Travel& travel, const Course& course, const Origin& origin, bool head_bob, float dt);

// By cart: updates `body_pose` and `outside_blend`; the body transform and the eye.
struct CartView {
  engine::Transform body;
  Pose eye;
};
CartView cart_view(Travel& travel, const Course& course, const Origin& origin, std::optional<glm::vec3> seat_eye,
                   float dt);

// The start glide: from `start` to `view` over the first 0.8 s of the trip.
Pose glide(const engine::Transform& start, const Pose& view, float elapsed);

// A wheel's rotation: spin −wheel_angle about x, then (front) steer about y.
glm::quat wheel_rotation(bool front, double wheel_angle, double steer);
// The steering wheel: its pose turned by −4 × steer about its own y.
engine::Transform steering_transform(const engine::Transform& pose, double steer);

// True when a cart at `cart` stands in the widening corridor of the line of
// play in front of the ball (unit aim direction `aim`).
bool cart_in_line_of_play(Point2d cart, Point2d ball, Point2d aim);

// What the world has to do when a trip ends.
struct TripWindDown {
  bool snap = false;
  std::optional<float> restore_fov;  // set the camera's field of view at once
  std::optional<engine::Entity> remove_cart;
  bool restart_flyover = false;
};
// Ends the trip in `travel` (`end` must be set): phase Idle, route dropped,
// `trips` + 1, the cart parked or removed. `ball`/`aim` are the next ball and
// the aim direction.
TripWindDown wind_down(Travel& travel, Point2d ball, Point2d aim);

}  // namespace quorvane::travel
