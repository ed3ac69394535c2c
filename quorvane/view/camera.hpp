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
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::view {

// The camera mode (one byte): C/H cycle Auto -> Hole -> Green -> Auto and
// Free -> Auto; F5 switches to and from Free.
enum class CamMode : std::uint8_t { Auto = 0, Hole = 1, Green = 2, Free = 3 };

// The C/H key's next mode.
CamMode next_cam_mode(CamMode mode);

struct Flyover {
  std::vector<glm::vec3> path;  // scene points, at least 2
  float elapsed = 0.0f;
  float duration = 4.0f;
};

// A frozen copy of one shot.
struct ShotReplay {
  ballflight::SimResult result;
  double time = 0.0;  // replay clock
  Point3 from{};  // course point where the shot started
  bool putt = false;
};

// The one camera state (resource), reset when a round starts.
struct CamState {
  std::optional<std::size_t> seen_hole;
  std::optional<ShotReplay> replay;
  std::optional<ShotReplay> last_shot;
  std::optional<Flyover> flyover;
  std::optional<glm::vec3> last_ball;
  glm::vec3 free_pos{0.0f};
  float free_yaw = 0.0f;
  float free_pitch = 0.0f;  // -1.5 .. 1.5
  bool snap = false;
  bool travel_active = false;
  bool tour_active = false;
};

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
