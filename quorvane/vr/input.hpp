// Controller input in the headset: the game's OpenXR action set and its
// suggested bindings as data, and the per-frame turning of action states,
// eye cameras and controller poses into `VrInput` and `HeadPose`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/transform.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

enum class ActionKind : std::uint8_t { Pose, Float, Boolean, Vector2 };

// The ten actions, in creation order.
enum class ActionId : std::uint8_t {
  AimLeft, AimRight, Teleport, Aim, BackToBall, Panel, TestShot, Recenter, Club, ResetAim
};

struct ActionDef {
  ActionId id;
  std::string_view name;       // OpenXR name
  std::string_view localised;  // shown by the runtime
  ActionKind kind;
};

inline constexpr std::string_view action_set_name = "golf";
inline constexpr std::string_view action_set_localised = "Golf";
inline constexpr std::uint32_t action_set_priority = 0;

inline constexpr std::array<ActionDef, 10> action_defs{{
    {ActionId::AimLeft, "aim_left", "Rayon gauche", ActionKind::Pose},
    {ActionId::AimRight, "aim_right", "Rayon droit", ActionKind::Pose},
    {ActionId::Teleport, "teleport", "Aller voir", ActionKind::Float},
    {ActionId::Aim, "aim", "Viser", ActionKind::Float},
    {ActionId::BackToBall, "back_to_ball", "Revenir à la balle", ActionKind::Boolean},
    {ActionId::Panel, "panel", "Panneau", ActionKind::Boolean},
    {ActionId::TestShot, "test_shot", "Tir de test", ActionKind::Boolean},
    {ActionId::Recenter, "recenter", "Recentrer / calibrer", ActionKind::Boolean},
    {ActionId::Club, "club", "Changer de club", ActionKind::Vector2},
    {ActionId::ResetAim, "reset_aim", "Visée automatique", ActionKind::Boolean},
}};

inline constexpr std::string_view touch_profile = "/interaction_profiles/oculus/touch_controller";
inline constexpr std::string_view simple_profile = "/interaction_profiles/khr/simple_controller";

// One suggested binding: one path per suggestion.
struct BindingDef {
  std::string_view profile;
  ActionId action;
  std::string_view path;
};

// The fifteen suggestions, in the order they are made.
inline constexpr std::array<BindingDef, 15> suggested_bindings{{
    {touch_profile, ActionId::AimLeft, "/user/hand/left/input/aim/pose"},
    {touch_profile, ActionId::AimRight, "/user/hand/right/input/aim/pose"},
    {touch_profile, ActionId::Teleport, "/user/hand/left/input/trigger/value"},
    {touch_profile, ActionId::Aim, "/user/hand/right/input/trigger/value"},
    {touch_profile, ActionId::BackToBall, "/user/hand/right/input/a/click"},
    {touch_profile, ActionId::Panel, "/user/hand/right/input/b/click"},
    {touch_profile, ActionId::TestShot, "/user/hand/left/input/x/click"},
    {touch_profile, ActionId::Recenter, "/user/hand/left/input/y/click"},
    {touch_profile, ActionId::Club, "/user/hand/right/input/thumbstick"},
    {touch_profile, ActionId::ResetAim, "/user/hand/right/input/thumbstick/click"},
    {simple_profile, ActionId::AimLeft, "/user/hand/left/input/aim/pose"},
    {simple_profile, ActionId::AimRight, "/user/hand/right/input/aim/pose"},
    {simple_profile, ActionId::Aim, "/user/hand/right/input/select/click"},
    {simple_profile, ActionId::Teleport, "/user/hand/left/input/select/click"},
    {simple_profile, ActionId::Panel, "/user/hand/right/input/menu/click"},
}};

const ActionDef& action_def(ActionId id);

// Log lines of the two OpenXR failures (the result's text follows).
inline constexpr std::string_view actions_failed_log = "VR : actions OpenXR impossibles : ";
inline constexpr std::string_view hand_space_failed_log = "VR : espace de la manette impossible : ";

// Which controller a controller-space entity follows (component).
enum class Hand : std::uint8_t { Left = 0, Right = 1 };

// The controller box: 0.04 x 0.035 x 0.12 m, 2 cm below and 5 cm behind the aim pose.
inline constexpr glm::vec3 hand_box_half_extents{0.02f, 0.0175f, 0.06f};
inline constexpr glm::vec3 hand_box_offset{0.0f, -0.02f, 0.05f};
inline constexpr glm::vec3 hand_box_colour_srgb{0.85f, 0.87f, 0.90f};

// One read of an action's state (a failed read: `ok` false).
struct FloatRead {
  bool ok = false;
  bool active = false;
  float value = 0.0f;
};
struct BoolRead {
  bool ok = false;
  bool active = false;
  bool value = false;
};
struct Vec2Read {
  bool ok = false;
  bool active = false;
  glm::vec2 value{0.0f};
};

// The action states of one frame.
struct ActionReads {
  FloatRead aim, teleport;
  BoolRead back_to_ball, panel, test_shot, recenter, reset_aim;
  Vec2Read club;
};

// A trigger counts above 0.7; a button when true; a failed read never.
bool trigger_pressed(const FloatRead& r);
bool button_pressed(const BoolRead& r);

// State kept by the input reading between frames.
struct InputTracker {
  // aim, teleport, back_to_ball, panel, test_shot, recenter, reset_aim
  std::array<bool, 7> prev_pressed{};
  float hold_time = 0.0f;    // seconds the recenter button has been held
  bool stick_armed = false;  // the stick came back near its centre
};

// Steps 5-9 of the frame's input: one-frame presses, the recenter tap or
// hold and the club flick, written into `input` (whose flags the caller
// cleared).
void apply_action_reads(InputTracker& tracker, const ActionReads& reads, float dt, VrInput& input);

// The head from the eye cameras (play space): average translation, rotation
// of the first; valid when that translation is not exactly the origin.
// Without a running session or without eyes the head keeps its value and is
// not valid.
void head_from_eyes(HeadPose& pose, bool session_running, std::span<const engine::Transform> eyes);

// A controller-space entity as the input reading sees it.
struct HandPose {
  Hand hand;
  engine::Transform pose;  // play space
};
// Steps 3-4: the right controller's pose and both rays under the rig.
void hands_to_input(std::span<const HandPose> hands, const engine::Transform& rig, HeadPose& pose,
                    VrInput& input);

}  // namespace quorvane::vr
