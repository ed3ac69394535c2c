/*
 * Turns one frame's key presses, clicks and clock into changes of the camera state, the settings
 * and the aim. view_input_step works on a ViewContext of pointers and handles the keys in a fixed
 * order, then the flyover of a new hole. For clicks, click_aim_allowed decides first and
 * ray_ground_point then turns the ray into a course point through march_to_ground. For replays,
 * record_last_shot fills cam.last_shot, the P key copies it into cam.replay, and replay_step
 * advances that copy.
 */
#include "quorvane/view/input.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::view {
namespace {

bool shot_in_progress(const ShotState* shot) { return shot && shot->flight.has_value(); }
bool in_pause(const ShotState* shot) { return shot && shot->pause > 0.0f; }

}  // namespace

void step_green_aids(Settings& settings) {
  const bool grid_was_on = settings.green_grid;
  settings.green_grid = !settings.green_grid;
  // The heat map is the high bit, so it flips only when the grid was on before the flip: (grid 1,
  // heat 0) becomes (0, 1), and (1, 1) becomes (0, 0).
  if (grid_was_on) settings.green_heatmap = !settings.green_heatmap;
}

void toggle_free_camera(CamMode& mode, CamState& cam, const engine::Transform* camera) {
  if (mode == CamMode::Free) {
    mode = CamMode::Auto;
    return;
  }
  mode = CamMode::Free;
  // Without a camera the free pose keeps its earlier values, while the mode still becomes Free.
  if (camera) {
    cam.free_pos = camera->translation;
    const auto [yaw, pitch] = yaw_pitch_of(camera->rotation);
    cam.free_yaw = yaw;
    cam.free_pitch = pitch;
  }
}

void view_input_step(const ViewKeys& keys, const ViewContext& ctx, CamMode& cam_mode, CamState& cam,
                     Settings& settings) {
  const bool flying = shot_in_progress(ctx.shot);
  if (keys.g) step_green_aids(settings);
  if (keys.f5) toggle_free_camera(cam_mode, cam, ctx.camera);
  if (keys.o && !flying) {
    if (cam.flyover) {
      cam.flyover.reset();
    } else {
      start_flyover(cam, *ctx.course, *ctx.round, *ctx.origin);
    }
  }
  // The replay runs on its own copy, so last_shot survives and P can start it again from zero.
  if (keys.p && !flying && !in_pause(ctx.shot) && cam.last_shot) {
    cam.replay = cam.last_shot;
    cam.replay->time = 0.0;
  }
  if (keys.space && (cam.flyover || cam.replay || cam.travel_active || cam.tour_active)) {
    cam.flyover.reset();
    cam.replay.reset();
  }
  const RoundRes& round = *ctx.round;
  // A new hole is noted only once no shot is flying or pausing. It counts as seen even when no
  // flyover starts, so switching auto_flyover on later does not trigger one for the same hole.
  if (!flying && (!cam.seen_hole || *cam.seen_hole != round.hole) && !in_pause(ctx.shot)) {
    cam.seen_hole = round.hole;
    if (settings.auto_flyover && ctx.mode.value == 0 && current_ball(round).strokes == 0) {
      start_flyover(cam, *ctx.course, round, *ctx.origin);
    }
  }
}

std::optional<double> march_to_ground(const Ray& ray, const Course& course, const Origin& origin) {
  auto below = [&](double s) {
    const double px = ray.origin.x + ray.dir.x * s;
    const double py = ray.origin.y + ray.dir.y * s;
    const double pz = ray.origin.z + ray.dir.z * s;
    // Scene z runs opposite to course y, hence the minus; heights are compared relative to
    // origin.z.
    const double ground = course.height_at(origin.x + px, origin.y - pz) - origin.z;
    return py <= ground;
  };
  double s = 0.0;
  while (s < 2000.0) {
    // The step grows with distance: 0.5 m at the start, 1.5 m at s = 100.
    double s2 = s + 0.5 + 0.01 * s;
    if (below(s2)) {
      // Here s is above ground and s2 below it. Each halving keeps that bracket, so even a 20 m
      // step shrinks to about 0.00002 m.
      for (int i = 0; i < 20; ++i) {
        const double mid = 0.5 * (s + s2);
        if (below(mid)) {
          s2 = mid;
        } else {
          s = mid;
        }
      }
      return s2;
    }
    s = s2;
  }
  return std::nullopt;
}

std::optional<Point3> ray_ground_point(const Ray& ray, const Course& course, const Origin& origin) {
  const auto s = march_to_ground(ray, course, origin);
  if (!s) return std::nullopt;
  const double x = origin.x + ray.origin.x + ray.dir.x * *s;
  const double y = origin.y - (ray.origin.z + ray.dir.z * *s);
  return Point3{x, y, course.height_at(x, y)};
}

bool click_aim_allowed(const ClickContext& ctx) {
  if (ctx.pointer_over_ui || ctx.mode == CamMode::Free) return false;
  if (ctx.cam && (ctx.cam->flyover || ctx.cam->replay || ctx.cam->travel_active || ctx.cam->tour_active)) {
    return false;
  }
  if (shot_in_progress(ctx.shot) || in_pause(ctx.shot)) return false;
  if (!ctx.round || ctx.round->over) return false;
  if (online_foreign_player(ctx.online, ctx.round->player)) return false;
  if (ctx.online && ctx.online->awaiting_echo) return false;
  return true;
}

void record_last_shot(CamState& cam, const Flight& flight) {
  // A clock of 0 marks a fresh shot. The stored copy gets its own clock of 0, independent of the
  // flight's.
  if (flight.clock == 0.0 || !cam.last_shot ||
      cam.last_shot->result.trajectory.size() != flight.result.trajectory.size()) {
    cam.last_shot = ShotReplay{flight.result, 0.0, flight.from, flight.shot.putt};
  }
}

Point3 replay_position(const ShotReplay& replay) {
  const auto& traj = replay.result.trajectory;
  const auto fin = replay.result.final_position;
  const Point3 final_pos{fin.x, fin.y, fin.z};
  const double tn = traj.empty() ? 0.0 : traj.back().time;
  const double tau = std::isnan(tn) ? replay.time : std::min(replay.time, tn);
  if (traj.empty()) return final_pos;
  // A single point stands for a ball that never moved on screen: once the
  // clock has passed it, the ball shows at the shot's final position.
  if (traj.size() == 1 && traj[0].time < replay.time) return final_pos;
  // The negated comparison also catches a NaN time, which then yields the first point.
  if (!(traj[0].time < tau)) return {traj[0].x, traj[0].y, traj[0].z};
  for (std::size_t i = 1; i < traj.size(); ++i) {
    if (tau <= traj[i].time) {
      const auto& a = traj[i - 1];
      const auto& b = traj[i];
      // The 1e-9 floor avoids dividing by zero when two points share a time. Between times 1.0 and
      // 2.0, tau = 1.25 gives f = 0.25.
      const double f = std::clamp((tau - a.time) / std::max(b.time - a.time, 1e-9), 0.0, 1.0);
      return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    }
  }
  return final_pos;
}

std::optional<glm::vec3> replay_step(CamState& cam, float anim_speed, float dt, const Origin& origin) {
  if (!cam.replay) return std::nullopt;
  ShotReplay& rp = *cam.replay;
  rp.time += static_cast<double>(anim_speed) * static_cast<double>(dt);
  const Point3 p = replay_position(rp);
  const glm::vec3 ball{static_cast<float>(p[0] - origin.x), static_cast<float>(p[2] - origin.z + ball_radius_m),
                       static_cast<float>(origin.y - p[1])};
  const double tn = rp.result.trajectory.empty() ? 0.0 : rp.result.trajectory.back().time;
  // rp refers into cam.replay and dangles after the reset; the ball position was computed earlier,
  // so the last frame still returns it.
  if (rp.time > tn + 1.0) cam.replay.reset();
  return ball;
}

}  // namespace quorvane::view
