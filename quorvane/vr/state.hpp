// The state that the VR systems share: controller input, head pose, the rig
// that places the tracked play space in the scene with its calibration, and
// the headset's target frame time. Scene coordinates: metres, x east, y up,
// z south; rotations are unit quaternions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/transform.hpp"

namespace quorvane::vr {

// How the VR mode runs (resource; never changes during a run).
enum class VrMode : std::uint8_t { Headset = 0, Sim = 1 };

// The plugin's system sets in the main update, in this order.
enum class VrSet : std::uint8_t { Rig, Apply };
std::string_view vr_set_name(VrSet set);

// Marker on every camera that renders a headset eye (and the bench eyes).
struct VrEye {};

// A pointing ray: origin and unit direction, scene coordinates.
struct VrRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  friend bool operator==(const VrRay&, const VrRay&) = default;
};

// Controller input of one frame (resource). Every flag lasts one frame: the
// writer clears all flags and both rays before setting them again.
struct VrInput {
  std::optional<VrRay> right_ray;
  std::optional<VrRay> left_ray;
  bool aim = false;           // right trigger pressed
  bool teleport = false;      // left trigger pressed
  bool back_to_ball = false;
  bool club_next = false;     // stick flicked right
  bool club_prev = false;     // stick flicked left
  bool reset_aim = false;     // stick clicked
  bool panel = false;
  bool test_shot = false;
  bool recenter = false;      // recenter released after less than 1 s
  bool calibrate = false;     // recenter held for 1 s (the frame it is reached)
  friend bool operator==(const VrInput&, const VrInput&) = default;
};

// Clears both rays and every flag.
inline void clear_input(VrInput& input) { input = VrInput{}; }

// Head and right-controller poses in play-space coordinates (resource).
struct HeadPose {
  std::optional<engine::Transform> controller;
  engine::Transform head{};
  bool valid = false;
  friend bool operator==(const HeadPose&, const HeadPose&) = default;
};

// Which spot and direction of the room stand on the ball and along the aim
// line; also the content of `vr.json`.
struct Calib {
  glm::vec2 ball{0.0f};  // play-space x, z
  float yaw = 0.0f;      // radians
  bool precise = false;  // made with the controller on the ball
  friend bool operator==(const Calib&, const Calib&) = default;
};

enum class FadePhase : std::uint8_t { Idle, Out, In };

struct LookPoint {
  glm::vec3 point{0.0f};
  float yaw = 0.0f;
  friend bool operator==(const LookPoint&, const LookPoint&) = default;
};

// The placement of the play space in the scene (resource).
struct Rig {
  std::optional<engine::Transform> pending;  // latest target, applied by a fade
  std::optional<Calib> calib;
  engine::Transform transform{};             // applied placement
  std::optional<LookPoint> look;             // "Aller voir"
  float stable_for = 0.0f;                   // seconds `pending` stayed the same
  float fade = 0.0f;                         // 0 clear .. 1 black
  bool placed = false;
  FadePhase fade_phase = FadePhase::Idle;
  friend bool operator==(const Rig&, const Rig&) = default;
};

// The headset's target frame time (resource); absent without a usable period.
struct FrameTarget {
  std::optional<float> seconds;
  friend bool operator==(const FrameTarget&, const FrameTarget&) = default;
};

// The scene pose of a play-space pose under the rig's placement.
engine::Transform compose(const engine::Transform& parent, const engine::Transform& child);

}  // namespace quorvane::vr
