/*
 * Decides when a trip between shots may begin, plans its route and fills in the Travel state for
 * it. trip_begins is a pure check, while start_trip settles what happens to a parked cart, asks
 * plan_trip for points, and either refuses or overwrites the per-trip fields. A refusal comes
 * before those fields are written, so only the parked cart's bookkeeping can have changed by then.
 */
#include "quorvane/travel/trip.hpp"

#include <cmath>

#include "common/format.hpp"

namespace quorvane::travel {
namespace {

double dist(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Outside the surface map, or on green, bunker, water or a building.
bool off_limits_for_cart(const Course& course, Point2d p) {
  // The grid test comes first so that the surface lookup is only made for points inside the map.
  if (!course.inside_grid(p.x, p.y)) return true;
  const std::uint8_t code = course.surface_code_at(p.x, p.y);
  return code == 3 || code == 5 || code == 6 || code == 10;
}

}  // namespace

// Everything but the speed factor is reset, including the parked cart and any removals still
// queued.
void on_enter(Travel& travel) { travel = Travel::with_speed_factor(travel.speed_factor); }

std::vector<Point2d> plan_trip(const Course& course, bool cart, Point2d from, Point2d to) {
  for (const double margin : {70.0, 220.0}) {
    if (auto points = plan_attempt(course, cart, from, to, margin)) return std::move(*points);
  }
  // A cart route that goes nowhere makes start_trip refuse, since its end is no nearer the target
  // than its start.
  if (cart) return {from, from};
  return {from, to};
}

std::optional<std::string> start_trip(Travel& travel, const Course& course, bool cart, Point2d from, Point2d to,
                                      bool auto_drive, bool new_hole) {
  const std::optional<engine::Entity> parked = travel.parked_cart;
  travel.parked_cart.reset();
  std::optional<engine::Entity> reused;
  Point2d start = from;
  // The limit is strict: a cart 79 m away is reused, one at 80 m is queued for removal, as is any
  // parked cart when walking.
  if (parked && cart && dist(travel.parked_at, from) < 80.0) {
    reused = parked;
    start = travel.parked_at;
  } else if (parked) {
    travel.to_despawn.push_back(*parked);
  }
  std::vector<Point2d> points = plan_trip(course, cart, start, to);

  // Must precede the distance below, which is measured from where the cart really sets off.
  if (cart && off_limits_for_cart(course, start)) start = points.front();
  const double d = dist(start, to);
  if (cart) {
    // The route must end at least 3 m nearer the target: from 50 m away, ending 47 m short passes
    // and 48 m is refused.
    const bool refused = (off_limits_for_cart(course, to) && d < 35.0) || !(d >= 3.0 + dist(points.back(), to));
    if (refused) {
      if (reused) {
        travel.parked_cart = reused;
        travel.parked_at = start;
      }
      return std::nullopt;
    }
  }

  Route route = path_length(std::move(points));
  const Point2d ahead = path_point_at(route, std::min(route.total(), 4.0));
  // Looks up to 4 m along the route for the heading, or straight at the target when that point is
  // within 0.5 m of the start.
  const Point2d aim = dist(ahead, start) > 0.5 ? ahead : to;
  const double heading = std::atan2(aim.y - start.y, aim.x - start.x);
  // Built before the route is moved into travel, as it reads the route's length and point count.
  std::string line = common::format("trajet {} : {:.0} m jusqu'à la balle, chemin de {:.0} m ({} points)",
                                    cart ? "Cart" : "Walk", d, route.total(), route.points.size());

  travel.phase = Phase::Started;
  travel.walk_height.reset();
  travel.body_pose.reset();
  travel.route = std::move(route);
  travel.position = start;
  travel.target = to;
  travel.heading = heading;
  travel.speed = 0.0;
  travel.start_distance = std::max(d, 1.0);
  travel.route_s = 0.0;
  travel.look_yaw = 0.0;
  travel.look_pitch = cart ? 0.0 : -0.06;
  travel.step_phase = 0.0;
  travel.steer = 0.0;
  travel.wheel_angle = 0.0;
  travel.cart_entity = reused;
  travel.since_look = 10.0f;
  travel.elapsed = 0.0f;
  travel.stall = 0.0f;
  travel.outside_blend = 0.0f;
  travel.cart = cart;
  travel.auto_drive = auto_drive;
  travel.new_hole = new_hole;
  travel.outside_view = false;
  return line;
}

bool trip_begins(const Travel& travel, const BeginCheck& check) {
  if (travel.phase != Phase::Idle || check.replay_busy || !check.pause_ended) return false;
  if (check.mode == TravelMode::Teleport || !travel.shot_start) return false;
  if (!check.round_on_course || check.round_over || check.choice_pending) return false;
  if (check.shot_in_flight || check.launch_pending) return false;
  const Point2d from{travel.shot_start->x, travel.shot_start->y};
  // Strictly more than 8 m, ignoring height: 8.0 starts nothing, 8.01 does.
  return dist(check.next_ball, from) > 8.0;
}

}  // namespace quorvane::travel
