/*
 * Stands in for a headset: mouse and keyboard move a `SimHead`, and the cameras follow it. Each
 * frame `sim_input` gathers the devices into a `SimFrame`, and `sim_step` turns that into the
 * head, `HeadPose` and `VrInput`. `apply_camera` and `place_bench_eyes` then compose the pose with
 * the rig's placement, so they must run after the input step to show the same frame. The
 * off-screen eyes exist only if `spawn_bench_eyes` made them at start-up; otherwise
 * `place_bench_eyes` has nothing to move.
 */
#include "quorvane/vr/sim.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "common/format.hpp"

namespace quorvane::vr {

SimHead sim_preset(std::uint64_t index) {
  SimHead h;
  h.preset = index % 3;
  switch (h.preset) {
    // Forward on the ground is (-sin yaw, -cos yaw). Preset 0 stands 1.6 m back on +z and looks
    // along -z; preset 1 stands 0.62 m to the -x side with yaw -90 degrees, so it faces +x,
    // towards the origin; preset 2 keeps that spot but looks mostly along -z.
    case 0: h.position = {0.0f, 1.65f, 1.6f}; h.yaw = 0.0f; h.pitch = -0.42f; break;
    case 1: h.position = {-0.62f, 1.55f, 0.0f}; h.yaw = -std::numbers::pi_v<float> / 2.0f; h.pitch = -1.05f; break;
    default: h.position = {-0.62f, 1.55f, 0.0f}; h.yaw = -0.25f; h.pitch = -0.12f; break;
  }
  return h;
}

namespace {

// Decimal digits with an optional leading "+", fitting `limit`.
std::optional<std::uint64_t> parse_unsigned(std::string_view s, std::uint64_t limit) {
  // Only one sign is dropped, so "+" alone and "++1" are both refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With the limit 4294967295 and v = 429496729, a digit
    // 5 passes (4294967290 / 10 = 429496729), while a digit 6 is refused (4294967289 / 10 =
    // 429496728).
    if (v > (limit - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

float deg(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }
float rad(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

std::uint64_t sim_preset_index(std::optional<std::string_view> value) {
  if (!value) return 0;
  // Blanks are not trimmed here, so " 1" gives preset 0.
  auto v = parse_unsigned(*value, std::numeric_limits<std::uint64_t>::max());
  return v ? *v % 3 : 0;
}

SimHead sim_head_preset() {
  const char* v = std::getenv("QUORVANE_VR_PRESET");
  return sim_preset(sim_preset_index(v ? std::optional<std::string_view>(v) : std::nullopt));
}

engine::Transform sim_head_transform(const SimHead& head) {
  engine::Transform t;
  t.translation = head.position;
  // Pitch acts first, about the head's own x axis, then yaw about the vertical. The other order
  // would tilt the horizon once both are non-zero.
  t.rotation = glm::angleAxis(head.yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
               glm::angleAxis(head.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
  return t;
}

void sim_step(SimHead& head, const SimFrame& f, HeadPose& pose, VrInput& input) {
  clear_input(input);
  if (f.right_button) {
    // 100 pixels turn the head by 0.3 rad, about 17 degrees. The pitch limit of 1.5 stays just
    // short of straight up or down (about 1.571).
    head.yaw -= f.mouse_motion.x * 0.003f;
    head.pitch = std::clamp(head.pitch - f.mouse_motion.y * 0.003f, -1.5f, 1.5f);
  }
  if (f.wheel != 0.0f && !f.gui_pointer) {
    // The step follows yaw alone, so looking down never changes the head's height. Two lines at
    // yaw 0 move it 0.5 m towards -z.
    head.position += glm::vec3(-std::sin(head.yaw), 0.0f, -std::cos(head.yaw)) * (f.wheel * 0.25f);
  }
  if (!f.gui_keyboard) {
    // Replaces the whole head, including this frame's mouse and wheel motion; after preset 2 it
    // wraps to 0.
    if (f.f10) head = sim_preset(head.preset + 1);
    input.recenter = f.f6;
    input.teleport = f.f8;
    input.back_to_ball = f.f9;
    input.panel = f.f4;
  }
  // Built after all the controls, so the pose already holds this frame's motion.
  pose.head = sim_head_transform(head);
  pose.valid = true;
  pose.controller.reset();
  // One cursor serves as both hands; without a ray both stay empty from the clearing above.
  if (f.cursor_ray) {
    input.left_ray = f.cursor_ray;
    input.right_ray = f.cursor_ray;
  }
}

HalfAngles bench_eye_angles(float side) {
  if (side < 0.0f) return {52.0f, 44.0f, 50.0f, 44.0f};
  return {44.0f, 52.0f, 50.0f, 44.0f};
}

HalfAngles desktop_angles(float aspect) {
  // 0.8390996 is tan 40 degrees: a square window gives 40 degrees sideways, 16:9 about 56.
  float h = deg(std::atan(aspect * 0.8390996f));
  return {h, h, 40.0f, 40.0f};
}

// `HalfAngles` lists down before up, but here up comes first. A left angle of 52 becomes about
// -0.908 rad.
engine::FovAngles fov_of(const HalfAngles& a) { return {-rad(a.left), rad(a.right), rad(a.up), -rad(a.down)}; }

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_bench_size(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::size_t x = value->find('x');
  if (x == std::string_view::npos) return std::nullopt;
  // " 640 x +360" is accepted, "640X360" is not. The u32 limit makes the narrowing casts below
  // lossless.
  auto w = parse_unsigned(trim_blanks(value->substr(0, x)), std::numeric_limits<std::uint32_t>::max());
  auto h = parse_unsigned(trim_blanks(value->substr(x + 1)), std::numeric_limits<std::uint32_t>::max());
  if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h)};
}

std::string bench_log_line(std::uint32_t width, std::uint32_t height) {
  return common::format("VR : banc d'essai, deux yeux hors écran de {}×{}", width, height);
}

std::string bench_refused_line(std::string_view value) {
  return "VR : QUORVANE_VR_BENCH « " + std::string(value) +
         " » ignoré : taille attendue LARGEURxHAUTEUR en pixels, par exemple 640x360";
}

engine::Transform bench_eye_transform(const engine::Transform& head_scene, float side) {
  engine::Transform t = head_scene;
  // The offset is turned with the head, so the eyes stay 0.064 m apart along its own x axis even
  // when it tilts.
  t.translation += head_scene.rotation * glm::vec3(side * 0.032f, 0.0f, 0.0f);
  return t;
}

namespace sim {

void sim_input(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
               engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
               engine::Res<engine::AccumulatedMouseMotion> motion, engine::Res<engine::AccumulatedMouseScroll> scroll,
               engine::OptRes<engine::Window> window, engine::OptRes<engine::GuiState> gui,
               engine::Query<const engine::Camera3d, const engine::GlobalTransform, engine::Without<VrEye>> cameras,
               engine::ResMut<SimHead> head, engine::ResMut<HeadPose> pose, engine::ResMut<VrInput> input) {
  using engine::KeyCode;
  SimFrame f;
  f.right_button = buttons->pressed(engine::MouseButton::Right);
  f.mouse_motion = motion->delta;
  f.wheel = scroll->delta.y;
  f.gui_pointer = gui && gui->wants_pointer;
  f.gui_keyboard = gui && gui->wants_keyboard;
  f.f10 = keys->just_pressed(KeyCode::F10);
  f.f6 = keys->just_pressed(KeyCode::F6);
  f.f8 = keys->just_pressed(KeyCode::F8);
  f.f9 = keys->just_pressed(KeyCode::F9);
  f.f4 = keys->just_pressed(KeyCode::F4);
  if (window && window->cursor) {
    for (auto [cam, global] : cameras) {
      // At least 1 pixel each way, so a window of zero size cannot cause a division by zero.
      glm::vec2 size{static_cast<float>(std::max(window->width, 1u)), static_cast<float>(std::max(window->height, 1u))};
      if (auto ray = engine::viewport_to_world(cam, global.matrix, size, *window->cursor))
        f.cursor_ray = VrRay{ray->origin, ray->direction};
      break;
    }
  }
  sim_step(*head, f, *pose, *input);
}

void apply_camera(engine::Res<Rig> rig, engine::Res<HeadPose> pose,
                  engine::Query<engine::Transform, engine::Camera3d, engine::Without<VrEye>> cameras) {
  engine::Transform w = compose(rig->transform, pose->head);
  for (auto [t, cam] : cameras) {
    // Compared through `read()` first, so a camera that already matches is not written again.
    if (t.read() != w) *t = w;
    if (cam.read().fov_y != desktop_fov_y || cam.read().near != bench_near) {
      cam->fov_y = desktop_fov_y;
      cam->near = bench_near;
    }
  }
}

void place_bench_eyes(engine::Res<Rig> rig, engine::Res<HeadPose> pose,
                      engine::Query<engine::Transform, const BenchEye> eyes) {
  engine::Transform w = compose(rig->transform, pose->head);
  for (auto [t, eye] : eyes) *t = bench_eye_transform(w, eye.side);
}

void bench_calibration(engine::ResMut<Rig> rig) { rig->calib = Calib{{0.0f, 0.0f}, 0.0f, false}; }

void spawn_bench_eyes(engine::OptResMut<engine::RenderDevice> device, engine::Res<engine::Log> log,
                      engine::Commands commands) {
  const char* value = std::getenv("QUORVANE_VR_BENCH");
  // Unset means no bench eyes and no message; a malformed value is reported instead.
  if (!value) return;
  auto size = parse_bench_size(std::string_view(value));
  if (!size) {
    log->warn(bench_refused_line(value));
    return;
  }
  if (!device || !device->renderer) return;
  log->info(bench_log_line(size->first, size->second));
  for (float side : {-1.0f, 1.0f}) {
    auto image = device->renderer->add_render_image(size->first, size->second, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (!image) {
      log->error("VR : œil du banc d'essai impossible : " + image.error());
      return;
    }
    engine::Camera3d cam;
    cam.order = -5;
    cam.near = bench_near;
    cam.far = 20000.0f;
    cam.fov_angles = fov_of(bench_eye_angles(side));
    // `VrEye` keeps these cameras out of the queries in `sim_input` and `apply_camera`; `BenchEye`
    // lets `place_bench_eyes` replace the identity transform given here.
    commands.spawn(cam, engine::Transform{}, engine::CameraTarget{*image}, VrEye{}, BenchEye{side});
  }
}

}  // namespace sim
}  // namespace quorvane::vr
