// The trip between shots: its state (`Travel`), when a trip may begin, and
// how one is set up along a planned route.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/entity.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/settings/enums.hpp"
#include "quorvane/travel/cart_path.hpp"

namespace quorvane::travel {

enum class Phase : std::uint8_t { Idle, Started, Running };
enum class TripEnd : std::uint8_t { Finished, Skipped };

struct BodyPose {
  double height = 0.0;
  double pitch = 0.0;
  double roll = 0.0;
};

struct Point3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct Travel {
  Phase phase = Phase::Idle;
  engine::Transform start_view;
  std::optional<double> walk_height;
  std::optional<BodyPose> body_pose;
  std::optional<Route> route;
  Point2d position;
  Point2d target;
  double heading = 0.0;
  double speed = 0.0;
  double start_distance = 0.0;
  double route_s = 0.0;
  double look_yaw = 0.0;
  double look_pitch = 0.0;
  double step_phase = 0.0;
  double steer = 0.0;
  double wheel_angle = 0.0;
  std::optional<engine::Entity> cart_entity;
  float since_look = 0.0f;
  float elapsed = 0.0f;
  float stall = 0.0f;
  float outside_blend = 0.0f;
  bool cart = false;
  bool auto_drive = false;  // the trip follows `route` automatically
  bool new_hole = false;
  bool outside_view = false;
  std::optional<Point3d> shot_start;
  std::optional<std::uint64_t> last_hole;
  std::optional<engine::Entity> parked_cart;
  Point2d parked_at;
  double parked_heading = 0.0;
  std::vector<engine::Entity> to_despawn;
  std::optional<float> saved_fov;
  float speed_factor = 1.0f;  // 3.0 under automatic play
  std::uint32_t trips = 0;
  float last_pause = 0.0f;
  bool replay_seen = false;
  bool flyover_held = false;
  bool want_auto = false;
  bool want_ready = false;
  bool want_skip = false;
  std::optional<TripEnd> end;

  static Travel with_speed_factor(float factor) {
    Travel t;
    t.speed_factor = factor;
    return t;
  }
};

// Entering a round: the initial value, keeping `speed_factor`.
void on_enter(Travel& travel);

// A route of at least two points: the first successful attempt (margin 70 m,
// then 220 m); else [from, from] by cart and [from, to] on foot.
std::vector<Point2d> plan_trip(const Course& course, bool cart, Point2d from, Point2d to);

// Sets a trip up; returns the log line of a started trip ("trajet Walk : ..."),
// none when a cart trip is refused (Travel then keeps its state, except for
// the parked cart's bookkeeping).
std::optional<std::string> start_trip(Travel& travel, const Course& course, bool cart, Point2d from, Point2d to,
                                      bool auto_drive, bool new_hole);

// What the trip-start check looks at, gathered by the travel system.
struct BeginCheck {
  bool replay_busy = false;
  bool pause_ended = false;
  TravelMode mode = TravelMode::Teleport;
  bool round_on_course = false;  // a round (not the range), default camera
  bool round_over = false;
  bool choice_pending = false;
  bool shot_in_flight = false;
  bool launch_pending = false;
  Point2d next_ball;
};

// True when a trip begins this frame (Travel idle, shot start known, ball
// more than 8 m away, ...).
bool trip_begins(const Travel& travel, const BeginCheck& check);

}  // namespace quorvane::travel
