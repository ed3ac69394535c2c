// The rig: where the tracked play space stands in the course scene, its
// calibration (quick from the head, precise from the right controller on the
// ball, the precise one kept in `vr.json`) and the fade to black that hides
// every move.
#pragma once

#include <expected>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ecs.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::inline course {
struct Course;
struct Origin;
}  // namespace quorvane::course
namespace quorvane::inline play {
struct Aim;
struct ShotState;
struct CamState;
}  // namespace quorvane::play
namespace quorvane::inline rules {
struct RoundRes;
}  // namespace quorvane::rules

namespace quorvane::vr {

// --- yaw helpers ---------------------------------------------------------------

// Yaw of a rotation from its forward (0, 0, -1) projected on the ground:
// atan2(-fx, -fz); a vertical forward counts as (0, -1), yaw 0.
float yaw_of(const glm::quat& rotation);
// Normalised ground forward (fx, fz) of a rotation; (0, -1) when vertical.
glm::vec2 ground_forward(const glm::quat& rotation);
// Rotation by `yaw` about the vertical axis.
glm::quat yaw_rotation(float yaw);
// Angle between two rotations: 2 acos |q1 . q2|.
float rotation_angle(const glm::quat& a, const glm::quat& b);

// --- calibration -----------------------------------------------------------------

// A spot 0.45 m in front of the head, yaw along the head's ground facing.
Calib calib_from_head(const engine::Transform& head);
// The controller's x, z and yaw, precise.
Calib calib_from_controller(const engine::Transform& controller);

// The text of `vr.json`: pretty JSON, keys "ball", "yaw", "precise", no
// final newline.
std::string calib_to_json(const Calib& calib);
// Reads `vr.json`: an object (any key order, unknown keys ignored) or the
// array [ball, yaw, precise]; the error text otherwise.
std::expected<Calib, std::string> calib_from_json(std::string_view text);
// "vr.json" in `dir`.
std::filesystem::path calib_path(const std::filesystem::path& dir);
// Writes `vr.json` into `dir` (created when missing); the French error when
// the file could not be written.
std::expected<void, std::string> save_calib(const std::filesystem::path& dir, const Calib& calib);
// The calibration kept at start: only a readable file whose `precise` is true.
std::optional<Calib> load_calib(const std::filesystem::path& dir);

// The log line of a precise calibration kept in `vr.json`.
std::string precise_calib_log(const Calib& calib);
// The log line of a precise calibration that `vr.json` could not keep: it
// applies for this run only.
std::string precise_calib_unsaved_log(const Calib& calib, std::string_view error);

// --- placement -----------------------------------------------------------------

// What `rig::place` needs of the round, gathered by the system.
struct PlaceContext {
  bool in_flight = false;  // a shot is flying or played back
  bool idle = false;       // no flight, pause run out, nothing waiting to be applied
  bool round_over = false;
  // The current ball in scene coordinates and the aim direction (east,
  // north); absent when there is no ball to stand at.
  std::optional<glm::vec3> ball_scene;
  glm::dvec2 aim_dir{0.0, 1.0};
};

// One frame of placement (all but the flyover cancel and the teleport cast):
// `look_hit` is the terrain point of a teleport already cast (idle, flag set,
// left ray present), or none.
void place_step(Rig& rig, const HeadPose& head, const VrInput& input, const PlaceContext& ctx,
                std::optional<glm::vec3> look_hit, float dt);
// The fade's advance (part of `place_step`, exposed for tests).
void fade_step(Rig& rig, float dt);

// What a calibration step has to say: info lines, and warnings.
struct CalibLog {
  std::vector<std::string> info;
  std::vector<std::string> warnings;
  friend bool operator==(const CalibLog&, const CalibLog&) = default;
};
using CalibSaver = std::function<std::expected<void, std::string>(const Calib&)>;
// One frame of calibration. `save` is called with a precise calibration;
// "enregistré" is said only when it wrote the file.
CalibLog calibration_step(Rig& rig, const HeadPose& head, const VrInput& input, const CalibSaver& save);

// Forget the placement on leaving a round (fade left as it is).
void reset_rig(Rig& rig);

// Configuration folder into which `vr.json` is written (resource).
struct CalibFolder {
  std::filesystem::path dir;
};

namespace rig {

// Placement: the round's resources are optional so the system also stands
// where parts of the round are missing.
void place(engine::Res<engine::Time> time, engine::Res<VrInput> input, engine::Res<HeadPose> head,
           engine::OptRes<Origin> origin, engine::OptRes<Course> course, engine::OptRes<RoundRes> round,
           engine::OptRes<Aim> aim, engine::OptRes<ShotState> shot, engine::OptResMut<CamState> cam,
           engine::ResMut<Rig> rig);
void calibration(engine::Res<VrInput> input, engine::Res<HeadPose> head, engine::ResMut<Rig> rig,
                 engine::OptRes<CalibFolder> folder, engine::Res<engine::Log> log);
void reset(engine::ResMut<Rig> rig);

}  // namespace rig
}  // namespace quorvane::vr
