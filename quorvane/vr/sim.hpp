// The headset-free bench: the head driven by mouse and keyboard, the desktop
// camera with a headset-like projection, and two optional off-screen eyes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glm/glm.hpp>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

// The simulated head (resource).
struct SimHead {
  std::uint64_t preset = 0;  // 0..2
  glm::vec3 position{0.0f};  // play space, m
  float yaw = 0.0f;          // radians; 0 looks along -z
  float pitch = 0.0f;        // radians; negative looks down, -1.5..1.5 by the mouse
  friend bool operator==(const SimHead&, const SimHead&) = default;
};

// The head at preset `index` (taken modulo 3).
SimHead sim_preset(std::uint64_t index);
// The preset chosen by `QUORVANE_VR_PRESET`'s value: decimal with an
// optional "+", modulo 3; anything else (or none) gives 0.
std::uint64_t sim_preset_index(std::optional<std::string_view> value);
// The default head: from the environment switch.
SimHead sim_head_preset();

// The head's play-space pose: yaw about y then pitch about x.
engine::Transform sim_head_transform(const SimHead& head);

// One frame of the bench's controls.
struct SimFrame {
  bool right_button = false;     // held
  glm::vec2 mouse_motion{0.0f};  // pixels
  float wheel = 0.0f;            // vertical lines
  bool gui_pointer = false;      // the GUI claims the pointer
  bool gui_keyboard = false;     // the GUI wants the keyboard
  bool f10 = false, f6 = false, f8 = false, f9 = false, f4 = false;  // pressed this frame
  std::optional<VrRay> cursor_ray;  // the cursor through the first 3-D camera
};
// Updates the head, `HeadPose` and `VrInput` from one frame of controls.
void sim_step(SimHead& head, const SimFrame& frame, HeadPose& pose, VrInput& input);

// Half-angles in degrees: left, right, down, up.
struct HalfAngles {
  float left = 0.0f, right = 0.0f, down = 0.0f, up = 0.0f;
  friend bool operator==(const HalfAngles&, const HalfAngles&) = default;
};
// The bench eyes' frustums (side -1 left, +1 right): wider toward the outside.
HalfAngles bench_eye_angles(float side);
// The desktop view: 40 degrees up and down, atan(aspect tan 40) sideways.
HalfAngles desktop_angles(float aspect);
// The same angles as a camera's field of view (radians, left and down negative).
engine::FovAngles fov_of(const HalfAngles& angles);
inline constexpr float bench_near = 0.05f;

// `QUORVANE_VR_BENCH` as "WxH": split at the first "x", each side trimmed
// and a decimal u32 with an optional "+". A zero side is refused too.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_bench_size(std::optional<std::string_view> value);
std::string bench_log_line(std::uint32_t width, std::uint32_t height);
// The warning for a value that is set but refused.
std::string bench_refused_line(std::string_view value);

inline constexpr float desktop_fov_y = 1.3962634f;  // 2 x 40 degrees

// A bench eye's transform: the head's scene pose moved along its local x by
// side x 0.032 m.
engine::Transform bench_eye_transform(const engine::Transform& head_scene, float side);

// A bench eye camera's side (component).
struct BenchEye {
  float side = -1.0f;
};

namespace sim {

void sim_input(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
               engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
               engine::Res<engine::AccumulatedMouseMotion> motion, engine::Res<engine::AccumulatedMouseScroll> scroll,
               engine::OptRes<engine::Window> window, engine::OptRes<engine::GuiState> gui,
               engine::Query<const engine::Camera3d, const engine::GlobalTransform, engine::Without<VrEye>> cameras,
               engine::ResMut<SimHead> head, engine::ResMut<HeadPose> pose, engine::ResMut<VrInput> input);
// The desktop cameras show the simulated head: 40 degrees up and down (the
// sideways angle follows from the window's aspect), near plane 0.05 m.
void apply_camera(engine::Res<Rig> rig, engine::Res<HeadPose> pose,
                  engine::Query<engine::Transform, engine::Camera3d, engine::Without<VrEye>> cameras);
void place_bench_eyes(engine::Res<Rig> rig, engine::Res<HeadPose> pose,
                      engine::Query<engine::Transform, const BenchEye> eyes);
// The bench's calibration: the play-space origin on the ball, -z along the aim.
void bench_calibration(engine::ResMut<Rig> rig);
// Start-up: with `QUORVANE_VR_BENCH` set to a size, two eye cameras drawing
// into images of that size.
void spawn_bench_eyes(engine::OptResMut<engine::RenderDevice> device, engine::Res<engine::Log> log,
                      engine::Commands commands);

}  // namespace sim
}  // namespace quorvane::vr
