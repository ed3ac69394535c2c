/*
 * Advances a trip by one frame, from raw input to a new position and possibly the end of the trip.
 * read_travel_input turns keys, mouse and window requests into a TravelInput; control_step applies
 * the mode switches, hands the movement to drive_cart or walk, then tests for arrival. All state
 * lives in Travel, where route and route_s belong together: progress along the route only grows
 * until replan resets it. Looking runs on the raw frame time, while distances and speeds use dt_s,
 * the time scaled by speed_factor.
 */
#include "quorvane/travel/control.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/format.hpp"

namespace quorvane::travel {
namespace {

constexpr double pi = std::numbers::pi;

double dist(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// c must be a lower-case letter. Both cases are tried because Shift, which means faster, turns a
// held w into W.
bool letter(const engine::ButtonInput<engine::Key>& logical, char c, bool just) {
  const char upper = static_cast<char>(c - 'a' + 'A');
  for (const std::string& text : {std::string(1, c), std::string(1, upper)}) {
    const auto key = engine::Key::character(text);
    if (just ? logical.just_pressed(key) : logical.pressed(key)) return true;
  }
  return false;
}

bool forbidden_for_cart(std::uint8_t code) { return code == 3 || code == 5 || code == 6 || code == 10; }

// Inside the map and on a surface the cart may use.
bool cart_ground(const Course& course, Point2d p) {
  return course.inside_grid(p.x, p.y) && !forbidden_for_cart(course.surface_code_at(p.x, p.y));
}

std::vector<Point2d> trunks_near(const Course& course, Point2d p) {
  std::vector<Point2d> out;
  // The farthest cart probe lies 1.4 m out and reacts at 0.82 m, so its 2.22 m reach fits in this
  // 3 m half-width.
  for (const auto* tree : course.obstacles_near(p.x - 3.0, p.y - 3.0, p.x + 3.0, p.y + 3.0)) {
    out.push_back(Point2d{tree->position.x, tree->position.y});
  }
  return out;
}

void replan(Travel& t, const Course& course) {
  t.route = path_length(plan_trip(course, t.cart, t.position, t.target));
  // path_project never returns less than its hint, so progress kept from the old route would skip
  // the start of the new one.
  t.route_s = 0.0;
}

// On foot, the automatic walk turns only look_yaw with the mouse, but walking by hand follows
// heading. Folding one into the other keeps the view direction unchanged at the switch. The cart
// keeps the two apart in both modes.
void hand_back_walk(Travel& t) {
  if (!t.cart) {
    t.heading += t.look_yaw;
    t.look_yaw = 0.0;
  }
}

void drive_cart(Travel& t, const TravelInput& in, const Course& course, double dt, double dt_s, bool looking) {
  t.look_yaw = std::clamp(t.look_yaw - in.mouse_x, -2.4, 2.4);
  if (!looking) {
    // The exponential form makes the view recentre at the same pace at any frame rate.
    const double k = 1.0 - std::exp(-1.5 * dt);
    t.look_yaw -= t.look_yaw * k;
    t.look_pitch -= t.look_pitch * k;
  }
  const double top = in.faster ? 6.5 : 5.2;
  if (!t.auto_drive) {
    // Full lock shrinks with speed: 0.55 rad at rest, 0.44 at 3 m/s and 0.33 from 6 m/s on.
    const double limit = 0.55 * (1.0 - 0.4 * std::min(std::abs(t.speed) / 6.0, 1.0));
    const double input = ((in.turn_left || in.left_letter) ? 1.0 : 0.0) - ((in.turn_right || in.right_letter) ? 1.0 : 0.0);
    const double goal = input * limit;
    t.steer = approach(t.steer, goal, (goal != 0.0 ? 1.4 : 2.0) * dt_s);
    if (in.forward) {
      // A cart rolling backwards is first braked to exactly 0, and only then accelerates forwards;
      // the back key mirrors this.
      t.speed = t.speed < -0.1 ? std::min(t.speed + 6.0 * dt_s, 0.0) : approach(t.speed, top, 2.0 * dt_s);
    } else if (in.back) {
      t.speed = t.speed > 0.1 ? std::max(t.speed - 5.0 * dt_s, 0.0) : approach(t.speed, -2.2, 1.5 * dt_s);
    } else {
      t.speed = approach(t.speed, 0.0, 1.5 * dt_s);
    }
  } else if (t.route) {
    const Route& route = *t.route;
    t.route_s = path_project(route, t.position, t.route_s);
    const double look = std::abs(t.speed) * 0.7 + 3.0;
    const Point2d p = path_point_at(route, t.route_s + look);
    const double e = wrap_angle(std::atan2(p.y - t.position.y, p.x - t.position.x) - t.heading);
    // Steers on the arc that passes through the point p ahead; 3.3 is twice the 1.65 wheelbase.
    // With e = 0.5 and look = 3 this gives atan(0.527), about 0.49 rad.
    const double goal = std::clamp(std::atan(3.3 * std::sin(e) / look), -0.55, 0.55);
    t.steer = approach(t.steer, goal, 1.6 * dt_s);
    const double r = std::min(route.total() - t.route_s, dist(t.position, t.target) - 5.5);
    // The square root is the speed from which a steady 1.6 m/s² stops within r: 4 m/s at r = 5.
    // Since r reaches 0 at 5.5 m from the target, the cart slows down inside the 7 m arrival
    // radius. Full lock cuts the top speed to 40 %.
    double v = std::min(std::sqrt(3.2 * std::max(r, 0.0)), top * std::max(1.0 - 0.6 * std::abs(t.steer) / 0.55, 0.3));
    if (std::abs(e) > 1.6) v = std::min(v, 1.2);
    t.speed = approach(t.speed, v, (v > t.speed ? 1.8 : 3.0) * dt_s);
  }

  // Bicycle model: the heading turns by tan(steer) * distance / wheelbase, so it turns the other
  // way in reverse.
  const double heading = t.heading + std::tan(t.steer) * t.speed / 1.65 * dt_s;
  const double step = t.speed * dt_s;
  if (step == 0.0) return;
  const Point2d u{std::cos(heading), std::sin(heading)};
  const double sigma = t.speed < 0.0 ? -1.0 : 1.0;
  const Point2d n{t.position.x + step * u.x, t.position.y + step * u.y};
  auto along = [&](Point2d base, double k) { return Point2d{base.x + k * u.x, base.y + k * u.y}; };
  bool blocked = false;
  for (const Point2d& trunk : trunks_near(course, n)) {
    // Three probes cover the body and the fourth reaches out only at the leading end, so a cart
    // stopped by a tree ahead can still back away.
    for (const Point2d probe : {along(n, -0.8), n, along(n, 0.8), along(n, 1.4 * sigma)}) {
      if (dist(probe, trunk) < 0.82) blocked = true;
    }
  }
  // Only the move from allowed to forbidden ground is stopped; a cart whose leading end already
  // stands on forbidden ground can still drive off it.
  if (!blocked && !cart_ground(course, along(n, 1.4 * sigma)) && cart_ground(course, along(t.position, 1.4 * sigma))) {
    blocked = true;
  }
  if (blocked) {
    t.speed = 0.0;
    return;
  }
  t.heading = heading;
  t.position = n;
  t.wheel_angle += step / 0.23;
}

void walk(Travel& t, const TravelInput& in, const Course& course, double dt, double dt_s, bool looking,
          std::vector<TravelSound>& steps) {
  const double full = in.faster ? 3.08 : 1.4;
  Point2d dir{0.0, 0.0};
  double goal = 0.0;
  if (!t.auto_drive) {
    t.heading = t.heading - in.mouse_x + ((in.turn_left ? 1.0 : 0.0) - (in.turn_right ? 1.0 : 0.0)) * 1.6 * dt;
    t.look_yaw -= t.look_yaw * (1.0 - std::exp(-4.0 * dt));
    const double f = (in.forward ? 1.0 : 0.0) - (in.back ? 1.0 : 0.0);
    const double s = (in.right_letter ? 1.0 : 0.0) - (in.left_letter ? 1.0 : 0.0);
    // Forward is (cos, sin) and right is (sin, -cos): at heading 0, right points to -y.
    // Normalising keeps diagonals from being faster.
    dir = {f * std::cos(t.heading) + s * std::sin(t.heading), f * std::sin(t.heading) - s * std::cos(t.heading)};
    const double len = std::hypot(dir.x, dir.y);
    if (len > 1e-6) {
      dir = {dir.x / len, dir.y / len};
      goal = (f < 0.0 && s == 0.0) ? 0.7 * full : full;
    }
  } else if (t.route) {
    const Route& route = *t.route;
    t.route_s = path_project(route, t.position, t.route_s);
    const Point2d p = path_point_at(route, t.route_s + 2.5);
    const double d = dist(t.position, t.target);
    // Close to the target the walker faces it, but the steps still go towards p on the route.
    const Point2d toward = d < 6.0 ? t.target : p;
    const double desired = std::atan2(toward.y - t.position.y, toward.x - t.position.x);
    t.heading += wrap_angle(desired - t.heading) * (1.0 - std::exp(-3.0 * dt_s));
    t.look_yaw -= in.mouse_x;
    const double pitch_goal = d < 10.0 ? -0.8 * std::atan(1.7 / std::max(d, 2.0)) : -0.06;
    if (!looking) {
      const double k = 1.0 - std::exp(-1.5 * dt);
      t.look_yaw -= t.look_yaw * k;
      t.look_pitch += (pitch_goal - t.look_pitch) * k;
    }
    dir = {p.x - t.position.x, p.y - t.position.y};
    const double len = std::hypot(dir.x, dir.y);
    if (len > 1e-6) dir = {dir.x / len, dir.y / len};
    const double r = std::min(route.total() - t.route_s, d) - 1.8;
    // The 0.15 keeps the walker creeping on when r runs out; even after the 0.6 factor below, its
    // 0.09 stays above the 0.05 that counts as stalled.
    goal = std::min(full, std::sqrt(2.0 * std::max(r, 0.0)) + 0.15);
  }
  if (course.inside_grid(t.position.x, t.position.y) && course.surface_code_at(t.position.x, t.position.y) == 5) {
    goal *= 0.6;
  }
  t.speed = approach(t.speed, goal, 3.0 * dt_s);
  const double planned = t.speed * dt_s;
  const Point2d n{t.position.x + dir.x * planned, t.position.y + dir.y * planned};
  const auto trunks = trunks_near(course, t.position);
  const Point2d reached = course::walk_step(t.position, n, 0.3, 0.22, course, trunks);
  const double moved = dist(t.position, reached);
  t.position = reached;
  // Walking against an obstacle halves the speed each frame, which lets the stall timer in
  // control_step start.
  if (planned > 0.0 && moved < 0.2 * planned) t.speed *= 0.5;
  const double old_phase = t.step_phase;
  t.step_phase += moved / 0.75 * pi;
  // A footstep falls at each multiple of π, one per 0.75 m really covered, so a blocked walker
  // makes no sound. A phase going from 3.0 to 3.2 passes π and sounds once.
  if (std::floor(t.step_phase / pi) > std::floor(old_phase / pi)) {
    const std::uint8_t code =
        course.inside_grid(t.position.x, t.position.y) ? course.surface_code_at(t.position.x, t.position.y) : 0;
    steps.push_back(TravelSound{static_cast<float>(t.speed), code});
  }
}

}  // namespace

double wrap_angle(double a) {
  // fmod keeps the sign of its first argument, hence the correction below. The result lies in [-π,
  // π): 3.5 becomes about -2.78, and π itself becomes -π.
  double m = std::fmod(a + pi, 2.0 * pi);
  if (m < 0.0) m += 2.0 * pi;
  return m - pi;
}

double approach(double value, double goal, double step) {
  if (value < goal) return std::min(value + step, goal);
  if (value > goal) return std::max(value - step, goal);
  return value;
}

TravelInput read_travel_input(const engine::ButtonInput<engine::KeyCode>& keys,
                              const engine::ButtonInput<engine::Key>& logical,
                              const engine::ButtonInput<engine::MouseButton>& mouse, glm::vec2 motion,
                              bool keyboard_taken, bool pointer_over_ui, const TravelRequests& requests) {
  using engine::KeyCode;
  TravelInput in;
  if (!keyboard_taken) {
    // The letter pairs z/w and q/a put the movement keys in the same place on AZERTY and QWERTY
    // keyboards.
    in.forward = keys.pressed(KeyCode::ArrowUp) || letter(logical, 'z', false) || letter(logical, 'w', false);
    in.back = keys.pressed(KeyCode::ArrowDown) || letter(logical, 's', false);
    in.left_letter = letter(logical, 'q', false) || letter(logical, 'a', false);
    in.right_letter = letter(logical, 'd', false);
    in.turn_left = keys.pressed(KeyCode::ArrowLeft);
    in.turn_right = keys.pressed(KeyCode::ArrowRight);
    in.faster = keys.any_pressed({KeyCode::ShiftLeft, KeyCode::ShiftRight});
    in.ready = keys.any_just_pressed({KeyCode::Enter, KeyCode::NumpadEnter});
    in.skip = keys.just_pressed(KeyCode::Space);
    in.outside = letter(logical, 'v', true);
    in.toggle_auto = letter(logical, 't', true);
  }
  in.ready = in.ready || requests.want_ready;
  in.skip = in.skip || requests.want_skip;
  in.toggle_auto = in.toggle_auto || requests.want_auto;
  const bool button = mouse.any_pressed({engine::MouseButton::Left, engine::MouseButton::Right});
  if (button && !pointer_over_ui) {
    // Scales pixels to radians: a 100 pixel drag turns the view by 0.4.
    in.mouse_x = static_cast<double>(motion.x) * 0.004;
    in.mouse_y = static_cast<double>(motion.y) * 0.004;
  }
  return in;
}

std::optional<std::string> control_step(Travel& t, const TravelInput& in, const Course& course, float dt,
                                        std::vector<TravelSound>& steps) {
  if (in.ready) {
    t.end = TripEnd::Finished;
    return std::nullopt;
  }
  if (in.outside && t.cart) {
    t.outside_view = !t.outside_view;
  } else if (in.toggle_auto) {
    t.auto_drive = !t.auto_drive;
    if (t.auto_drive) {
      replan(t, course);
    } else {
      hand_back_walk(t);
    }
  }
  t.elapsed += dt;
  if (in.mouse_x != 0.0 || in.mouse_y != 0.0) {
    t.since_look = 0.0f;
  } else {
    t.since_look += dt;
  }
  const bool looking = t.since_look <= 1.5f;
  t.look_pitch = std::clamp(t.look_pitch - in.mouse_y, -1.0, 0.8);
  // Runs after the toggle, so a movement key held while automatic driving is switched on takes
  // control back in the same frame.
  if (t.auto_drive && (in.forward || in.back || in.left_letter || in.right_letter || in.turn_left || in.turn_right)) {
    t.auto_drive = false;
    hand_back_walk(t);
  }
  const double dt_d = dt;
  const double dt_s = dt_d * static_cast<double>(t.speed_factor);
  if (t.cart) {
    drive_cart(t, in, course, dt_d, dt_s, looking);
  } else {
    walk(t, in, course, dt_d, dt_s, looking, steps);
  }

  const double d = dist(t.position, t.target);
  const bool arrived = t.cart ? (d < 7.0 && std::abs(t.speed) < 0.6) : d < 2.2;
  if (std::abs(t.speed) < 0.05) {
    t.stall += dt;
  } else {
    t.stall = 0.0f;
  }
  bool end_of_route = false, blocked = false;
  // Standing still ends a trip only in automatic mode. The 3 s limit shrinks with the speed
  // factor, to 0.75 s at 4, but never grows for factors below 1.
  if (t.auto_drive) {
    end_of_route = t.route && t.route_s >= t.route->total() - 0.6 && t.stall > 0.5f;
    blocked = t.stall > 3.0f / std::max(t.speed_factor, 1.0f);
  }
  if (!(arrived || end_of_route || blocked)) return std::nullopt;
  t.end = TripEnd::Finished;
  const char* reason = arrived ? "arrivée" : (end_of_route ? "fin du chemin" : "bloqué");
  return common::format("trajet terminé ({}) à {:.1} m de la balle", reason, d);
}

}  // namespace quorvane::travel
