// The round's camera: the shared camera state, the camera modes, the hole
// flyover, and the pose the one 3-D camera takes each frame (address, start,
// chase, hole and green views, replay framing and the free camera).
//
// Scene space: x east, y up, z south (f32); course space: x east, y north,
// z up (f64), converted through `Origin`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ballflight/simulate.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::view {

// Course point -> scene point.
glm::vec3 to_scene(const Origin& origin, const Point3& p);
// Height of the ground under a scene point, in scene height.
double ground_under(const Course& course, const Origin& origin, glm::vec3 p);

struct PolylinePoint {
  glm::vec3 point{0.0f};
  glm::vec3 dir{0.0f};  // unit, or zero
};
// The point and direction at fraction `f` of the length of `path` (>= 2 points).
PolylinePoint polyline_point_at(std::span<const glm::vec3> path, float f);

// The hole flyover of the round's current hole: the course hole's path (the
// hole with the same number) as scene points with its last point replaced by
// the pin, or [tee, pin]; duration clamp(L / 90 + 3, 4, 9) s.
Flyover hole_flyover(const Course& course, const RoundRes& round, const Origin& origin);
// Starts it in `cam`, replacing any flyover in progress.
void start_flyover(CamState& cam, const Course& course, const RoundRes& round, const Origin& origin);

// Rotation looking from `eye` to `target` with world up (0, 1, 0); looks
// along -z when the direction is zero or not finite.
glm::quat look_rotation(glm::vec3 eye, glm::vec3 target);
// Shortest-arc spherical blend; a normalised linear blend for nearly equal rotations.
glm::quat slerp_short(glm::quat from, glm::quat to, float t);

// Free-camera rotation from yaw and pitch (Euler order Y, X, Z).
glm::quat free_rotation(float yaw, float pitch);
// Yaw and pitch of a rotation decomposed in the Euler order Y, X, Z.
std::pair<float, float> yaw_pitch_of(glm::quat q);

// The input of the free camera for one frame.
struct FreeCamInput {
  bool right_mouse = false;
  glm::vec2 mouse_motion{0.0f};  // pixels
  float scroll_y = 0.0f;
  bool shift_left = false;
  bool up = false, down = false, left = false, right = false;
  bool page_up = false, page_down = false;
};

// Everything the camera reads in one frame besides `CamState`.
struct CameraFrame {
  float dt = 0.0f;
  glm::vec3 ball{0.0f};  // the ball entity's translation
  CamMode mode = CamMode::Auto;
  FreeCamInput input;
  const ShotState* shot = nullptr;  // null: idle
  const RoundRes* round = nullptr;
  const Aim* aim = nullptr;
  const Course* course = nullptr;
  const Origin* origin = nullptr;
};

// One frame of the camera controller: updates `cam` and returns the camera's
// new transform, or none when travel or a tour owns the camera.
std::optional<engine::Transform> camera_step(CamState& cam, const CameraFrame& frame,
                                             const engine::Transform& current);

}  // namespace quorvane::view
