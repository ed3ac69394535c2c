// The view keys (green aids, free camera, flyover, replay, cancel, automatic
// flyover on a new hole), click-to-aim through the 3-D view and the replay
// of the last shot: the logic of one frame each, on plain values.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::view {

// G: steps (green_grid, green_heatmap) as a two-bit counter, the grid the
// low bit: grid, heat map, both, none.
void step_green_aids(Settings& settings);

// F5: Free -> Auto; otherwise Free, copying the camera's pose (when there is
// one) into the free camera.
void toggle_free_camera(CamMode& mode, CamState& cam, const engine::Transform* camera);

// Keys pressed this frame.
struct ViewKeys {
  bool g = false;
  bool f5 = false;
  bool o = false;
  bool p = false;
  bool space = false;
};

struct ViewContext {
  const ShotState* shot = nullptr;
  const RoundRes* round = nullptr;
  const Course* course = nullptr;
  const Origin* origin = nullptr;
  Mode mode;
  const engine::Transform* camera = nullptr;  // the single 3-D camera, if exactly one
};

// One frame of the view keys and the new-hole flyover.
void view_input_step(const ViewKeys& keys, const ViewContext& ctx, CamMode& cam_mode, CamState& cam,
                     Settings& settings);

// --- click-to-aim -------------------------------------------------------------

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 dir{0.0f, 0.0f, -1.0f};  // unit
};

// The distance along the ray at which it first meets the ground, marched in
// growing steps (0.5 m + 1 %) up to 2000 m and refined by 20 bisections.
std::optional<double> march_to_ground(const Ray& ray, const Course& course, const Origin& origin);

// The course point (with its height) that the ray hits, if any.
std::optional<Point3> ray_ground_point(const Ray& ray, const Course& course, const Origin& origin);

struct ClickContext {
  bool pointer_over_ui = false;
  CamMode mode = CamMode::Auto;
  const CamState* cam = nullptr;
  const ShotState* shot = nullptr;
  const RoundRes* round = nullptr;
  const PlayOnline* online = nullptr;  // null offline
};

// Whether a click on the 3-D view may aim this frame.
bool click_aim_allowed(const ClickContext& ctx);

// --- replay ------------------------------------------------------------------

// Keeps `last_shot` a copy of the shot in progress (refreshed when its clock
// is 0 or its trajectory's length changed).
void record_last_shot(CamState& cam, const Flight& flight);

// The replayed ball's course position (lowest point) at the replay's clock.
Point3 replay_position(const ShotReplay& replay);

// Advances the replay by `anim_speed` x `dt`; returns the ball's scene
// translation (centre one ball radius above the lowest point) for this
// frame, and ends the replay one second of replay clock after its last point.
std::optional<glm::vec3> replay_step(CamState& cam, float anim_speed, float dt, const Origin& origin);

inline constexpr float ball_radius_m = 0.021335f;

}  // namespace quorvane::view
