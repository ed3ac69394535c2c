/*
 * Works out the camera's position and rotation for a frame. camera_step() records the ball, gives
 * way while a travel or tour is active, then picks one source in a fixed order: free camera,
 * flyover, replay, live view. All but the free camera produce an eye and a target, which
 * look_rotation() and slerp_short() turn into a step from the current transform. CamState carries
 * what lasts between frames, among it `snap`, which asks for a cut instead of a blend. Positions
 * are in the scene of to_scene(): x east, y up, z south, relative to the origin.
 */
#include "quorvane/view/camera.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::view {
namespace {

constexpr float ball_snap_distance = 5.0f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Aim direction in the scene plane (x east, z south), unit or zero.
glm::vec2 scene_aim(const Aim* aim) {
  if (!aim) return {0.0f, 0.0f};
  const double ax = aim->dir[0];
  // The scene's z points south, so north turns negative: a `dir` of (0, 1) gives (0, -1).
  const double az = -aim->dir[1];
  const double len = std::sqrt(ax * ax + az * az);
  if (!(len > 0.0) || !std::isfinite(len)) return {0.0f, 0.0f};
  return {static_cast<float>(ax / len), static_cast<float>(az / len)};
}

// First trajectory point whose time is not earlier than `clock`.
const ballflight::TrajectoryPoint* sample_at(const std::vector<ballflight::TrajectoryPoint>& traj, double clock) {
  for (const auto& p : traj) {
    if (!(p.time < clock)) return &p;
  }
  return nullptr;
}

float horizontal(glm::vec3 a, glm::vec3 b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

glm::vec3 flat(glm::vec2 a) { return {a.x, 0.0f, a.y}; }

struct Pose {
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f};
  float rate = 4.0f;
};

Pose chase(glm::vec3 ball, glm::vec2 a, const Course& course, const Origin& origin) {
  // The right-hand side of the aim: for an aim east, (1, 0), this is (0, 0, 1), south.
  const glm::vec3 r{-a.y, 0.0f, a.x};
  Pose p;
  p.eye = ball - 28.0f * flat(a) + 10.0f * r;
  const double g = ground_under(course, origin, p.eye);
  // Keeps the eye at least 10 above the ground below it and 4 above the ball: a ball at 3 and
  // ground at 5 give max(3, 11) + 4 = 15. Where the ground height is NaN, the ball alone counts.
  p.eye.y = std::isnan(g) ? ball.y + 4.0f : std::max(ball.y, static_cast<float>(g + 6.0)) + 4.0f;
  p.target = ball;
  return p;
}

// The eye's height counts from `from`, not from the ground under the eye. With a zero aim the eye
// stands straight above `from`.
Pose behind(glm::vec3 from, glm::vec2 a, float back, float up, glm::vec3 target) {
  Pose p;
  p.eye = from - back * flat(a);
  p.eye.y = from.y + up;
  p.target = target;
  return p;
}

}  // namespace

glm::vec3 to_scene(const Origin& origin, const Point3& p) {
  return {static_cast<float>(p[0] - origin.x), static_cast<float>(p[2] - origin.z),
          static_cast<float>(origin.y - p[1])};
}

double ground_under(const Course& course, const Origin& origin, glm::vec3 p) {
  // Undoes to_scene() for the horizontal position, then makes the height relative to the origin.
  // Callers must test for NaN.
  return course.height_at(origin.x + p.x, origin.y - p.z) - origin.z;
}

PolylinePoint polyline_point_at(std::span<const glm::vec3> path, float f) {
  if (path.empty()) return {};
  if (path.size() == 1) return {path[0], glm::vec3(0.0f)};
  auto unit = [](glm::vec3 v) {
    const float len = glm::length(v);
    const float inv = 1.0f / len;
    // A zero length makes `inv` infinite, so repeated points get a zero direction instead of NaN.
    return (std::isfinite(inv) && inv > 0.0f) ? v * inv : glm::vec3(0.0f);
  };
  float total = 0.0f;
  for (std::size_t i = 1; i < path.size(); ++i) total += glm::length(path[i] - path[i - 1]);
  // Turns the fraction into a distance: on two segments of 100, 0.75 gives 150; the first takes
  // 100 and the point lies 50 into the second.
  float d = std::clamp(f, 0.0f, 1.0f) * std::max(total, 0.001f);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 seg = path[i] - path[i - 1];
    const float len = glm::length(seg);
    const glm::vec3 dir = unit(seg);
    if (len >= d) return {path[i - 1] + d * dir, dir};
    d -= len;
  }
  // Reached when a remainder is left after the last segment, from rounding or a path of almost no
  // length.
  return {path.back(), unit(path.back() - path[path.size() - 2])};
}

Flyover hole_flyover(const Course& course, const RoundRes& round, const Origin& origin) {
  QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
  const HoleSetup& hole = round.holes[round.hole];
  Flyover fly;
  for (const vask::Hole& h : course.package.holes) {
    if (h.number != hole.number) continue;
    if (h.path.size() >= 2) {
      for (const vask::Point3& p : h.path) fly.path.push_back(to_scene(origin, Point3{p.x, p.y, p.z}));
      // Ends the path at the round's pin, whatever point the course's own path ends on.
      fly.path.back() = to_scene(origin, hole.pin);
    }
    break;
  }
  if (fly.path.size() < 2) fly.path = {to_scene(origin, hole.tee), to_scene(origin, hole.pin)};
  float length = 0.0f;
  for (std::size_t i = 1; i < fly.path.size(); ++i) length += glm::length(fly.path[i] - fly.path[i - 1]);
  // Longer holes take longer, within limits: a length of 360 gives 7, while 540 and more give 9.
  fly.duration = std::clamp(length / 90.0f + 3.0f, 4.0f, 9.0f);
  fly.elapsed = 0.0f;
  return fly;
}

void start_flyover(CamState& cam, const Course& course, const RoundRes& round, const Origin& origin) {
  cam.flyover = hole_flyover(course, round, origin);
}

glm::quat look_rotation(glm::vec3 eye, glm::vec3 target) {
  const glm::vec3 dir = target - eye;
  const float len = glm::length(dir);
  if (!(len > 0.0f) || !std::isfinite(len) || !finite(dir)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 f = dir / len;
  glm::vec3 right = glm::cross(f, glm::vec3(0.0f, 1.0f, 0.0f));
  // Looking straight up or down makes the cross product vanish, so another axis stands in for up.
  if (glm::length(right) < 1e-6f) {
    right = glm::cross(f, glm::vec3(0.0f, 0.0f, 1.0f));
    if (glm::length(right) < 1e-6f) right = glm::cross(f, glm::vec3(1.0f, 0.0f, 0.0f));
  }
  right = glm::normalize(right);
  const glm::vec3 up = glm::cross(right, f);
  glm::mat3 m;
  m[0] = right;
  m[1] = up;
  m[2] = -f;
  return glm::normalize(glm::quat_cast(m));
}

glm::quat slerp_short(glm::quat from, glm::quat to, float t) {
  float d = glm::dot(from, to);
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (d < 0.0f) {
    to = -to;
    d = -d;
  }
  // For nearly equal rotations sin(theta) tends to 0 and the division below would break down, so a
  // linear blend is used.
  if (d > 1.0f - 1e-7f) {
    return glm::normalize(from * (1.0f - t) + to * t);
  }
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  const float a = std::sin((1.0f - t) * theta) / s;
  const float b = std::sin(t * theta) / s;
  return glm::normalize(from * a + to * b);
}

glm::quat free_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(pitch, glm::vec3(1.0f, 0.0f, 0.0f));
}

std::pair<float, float> yaw_pitch_of(glm::quat q) {
  // The roll (about z, applied first) leaves the view direction alone.
  const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, -1.0f);
  // Rounding can push f.y just past 1, where asin() would give NaN.
  const float pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
  const float yaw = std::atan2(-f.x, -f.z);
  return {yaw, pitch};
}

// `course` and `origin` must be set; `shot` and `aim` may be null, and `round` is read only for
// the live views. The result is empty while a travel or tour has the camera.
std::optional<engine::Transform> camera_step(CamState& cam, const CameraFrame& fr,
                                             const engine::Transform& current) {
  const Course& course = *fr.course;
  const Origin& origin = *fr.origin;
  const Flight* flight = (fr.shot && fr.shot->flight) ? &*fr.shot->flight : nullptr;
  const float dt = fr.dt;

  // 1. Ball bookkeeping.
  if (flight && cam.flyover) {
    cam.flyover.reset();
    cam.snap = true;
  }
  // A ball not in flight that jumps more than 5 calls for a cut; in flight, large moves are normal
  // and stay blended.
  if (!flight && cam.last_ball && glm::distance(*cam.last_ball, fr.ball) > ball_snap_distance) cam.snap = true;
  // Updated before the return below, so ball moves are followed while another system has the
  // camera, and a pending snap waits until it is given back.
  cam.last_ball = fr.ball;

  // 2. Another system owns the camera.
  if (cam.travel_active || cam.tour_active) return std::nullopt;

  engine::Transform out = current;

  // 3. Free camera.
  if (fr.mode == CamMode::Free && !cam.flyover && !cam.replay) {
    const FreeCamInput& in = fr.input;
    if (in.right_mouse) {
      cam.free_yaw -= in.mouse_motion.x * 0.004f;
      // 1.5 radians is about 86 degrees, short of vertical, so the view cannot tip over.
      cam.free_pitch = std::clamp(cam.free_pitch - in.mouse_motion.y * 0.004f, -1.5f, 1.5f);
    }
    const glm::quat q = free_rotation(cam.free_yaw, cam.free_pitch);
    const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    const float speed = in.shift_left ? 120.0f : 35.0f;
    glm::vec3 m(0.0f);
    if (in.up) m += forward;
    if (in.down) m -= forward;
    if (in.right) m += right;
    if (in.left) m -= right;
    if (in.page_up) m.y += 1.0f;
    if (in.page_down) m.y -= 1.0f;
    m += forward * in.scroll_y * 4.0f;
    cam.free_pos += m * dt * speed;
    const double g = ground_under(course, origin, cam.free_pos);
    if (!std::isnan(g)) cam.free_pos.y = std::max(cam.free_pos.y, static_cast<float>(g + 0.5));
    out.translation = cam.free_pos;
    out.rotation = q;
    return out;
  }

  glm::vec2 a = scene_aim(fr.aim);
  Pose pose;
  float t = 1.0f;

  if (cam.flyover) {
    // 4. Flyover.
    Flyover& fly = *cam.flyover;
    fly.elapsed += dt;
    const float u = std::clamp(fly.elapsed / fly.duration, 0.0f, 1.0f);
    // Eases in and out: a quarter of the time gives about 0.156, half gives 0.5.
    const float w = u * u * (3.0f - 2.0f * u);
    const PolylinePoint at = polyline_point_at(fly.path, 0.92f * w);
    pose.target = polyline_point_at(fly.path, std::min(0.92f * w + 0.12f, 1.0f)).point;
    const float s = 2.0f * w - 1.0f;
    // The eye's height above the path is 38 at both ends and 58 at half time, where s is 0.
    const float h = 38.0f + 20.0f * (1.0f - s * s);
    pose.eye = at.point - 35.0f * at.dir + glm::vec3(0.0f, h, 0.0f);
    const double g = ground_under(course, origin, pose.eye);
    if (!std::isnan(g)) pose.eye.y = std::max(pose.eye.y, static_cast<float>(g + 10.0));
    // The pose is already computed, so this frame still shows the end of the flyover. `fly` refers
    // into the optional and must not be used after the reset.
    if (fly.elapsed >= fly.duration) {
      cam.flyover.reset();
      cam.snap = true;
    }
    t = 1.0f;
  } else {
    if (cam.replay) {
      // 5. Replay.
      const ShotReplay& rp = *cam.replay;
      const glm::vec3 from = to_scene(origin, rp.from);
      const ballflight::TrajectoryPoint* sample = sample_at(rp.result.trajectory, rp.time);
      const bool early = sample && sample->phase == 0;
      const float d = horizontal(from, fr.ball);
      // The replay looks along the line from the strike to the ball; while the two coincide the
      // aim is kept.
      if (d > 0.0f && std::isfinite(d)) a = glm::vec2(fr.ball.x - from.x, fr.ball.z - from.z) / d;
      if (rp.putt || (early && d < 40.0f)) {
        pose = behind(from, a, 4.5f, 2.0f, fr.ball);
        pose.rate = 6.0f;
      } else {
        pose = chase(fr.ball, a, course, origin);
        pose.rate = 5.0f;
      }
    } else {
      // 6. Live views.
      const RoundRes& round = *fr.round;
      QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
      const HoleSetup& hole = round.holes[round.hole];
      const glm::vec3 pin = to_scene(origin, hole.pin);
      const glm::vec3 tee = to_scene(origin, hole.tee);
      if (fr.mode == CamMode::Hole) {
        const glm::vec3 mid = (tee + pin) * 0.5f;
        const float len = std::max(glm::length(pin - tee), 100.0f);
        glm::vec3 u = tee - pin;
        const float ul = glm::length(u);
        u = (ul > 0.0f && std::isfinite(ul)) ? u / ul : glm::vec3(0.0f);
        // For a level hole of 400 the eye is 220 up and 220 back from the middle, so 20 behind the
        // tee, looking down at 45 degrees.
        pose.eye = mid + 0.55f * len * u + glm::vec3(0.0f, 0.55f * len, 0.0f);
        pose.target = mid;
      } else if (fr.mode == CamMode::Green) {
        pose = behind(pin, a, 18.0f, 22.0f, pin);
      } else if (!flight) {
        const ballflight::Lie lie = current_ball(round).lie;
        if (lie == ballflight::Lie::Fringe || lie == ballflight::Lie::Green) {
          pose = behind(fr.ball, a, 5.0f, 2.6f, fr.ball + 6.0f * flat(a));
        } else {
          pose = behind(fr.ball, a, 5.0f, 1.7f, fr.ball + 60.0f * flat(a));
          pose.target.y = fr.ball.y + 0.5f;
        }
      } else {
        const glm::vec3 start = to_scene(origin, flight->from);
        const ballflight::TrajectoryPoint* sample = sample_at(flight->result.trajectory, flight->clock);
        const bool putt = flight->shot.putt;
        if (putt) {
          pose = behind(start, a, 3.0f, 1.6f, fr.ball);
        } else if (sample && sample->phase == 0 && horizontal(start, fr.ball) < 40.0f) {
          // Stays behind the strike point through phase 0 until the ball is 40 away, then chases
          // it. Past the last trajectory point `sample` is null, which also chases.
          pose = behind(start, a, 4.5f, 2.0f, fr.ball);
        } else {
          pose = chase(fr.ball, a, course, origin);
        }
      }
      pose.rate = 4.0f;
    }
    // 7. Blend factor.
    t = cam.snap ? 1.0f : 1.0f - std::exp(-pose.rate * dt);
    // Cleared only here: a snap raised during the free camera or a flyover lasts until the next
    // replay or live view.
    cam.snap = false;
  }

  // 8-9. Look and blend.
  const glm::quat look = look_rotation(pose.eye, pose.target);
  out.translation = current.translation + (pose.eye - current.translation) * t;
  out.rotation = slerp_short(current.rotation, look, t);
  return out;
}

}  // namespace quorvane::view
