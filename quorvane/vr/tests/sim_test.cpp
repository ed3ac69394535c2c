// The headset-free bench: presets, mouse and keys, the eyes and projections.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quorvane/vr/sim.hpp"

namespace quorvane::vr {
namespace {

// Checks the headset-free bench from its inputs to its outputs, without a window or an XR runtime.
// The control tests feed hand-built SimFrame values through sim_step, which updates a SimHead and
// fills a HeadPose and a VrInput. Because these objects are reused from step to step, each
// expectation depends on the steps before it. The remaining tests call pure helpers for preset
// choice, head rotation, size parsing, eye placement and projection, and compare them with worked
// values.
TEST(VrSimPreset, EnvironmentValueChoosesThePreset) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint64_t preset;
  };
  // Numbers wrap over the three presets, so "4" gives 4 mod 3 = 1. The largest 64-bit value is
  // itself a multiple of three and gives 0, while one more no longer fits and falls back to 0, as
  // do signs, letters and leading spaces.
  for (auto [v, want] : {Case{std::nullopt, 0}, Case{"4", 1}, Case{"+2", 2}, Case{"-1", 0}, Case{"abc", 0}, Case{"", 0},
                         Case{"18446744073709551615", 0}, Case{"18446744073709551616", 0}, Case{" 1", 0}})
    EXPECT_EQ(sim_preset_index(v), want) << (v ? *v : "(absent)");
  SimHead p1 = sim_preset(1);
  EXPECT_EQ(p1.position, glm::vec3(-0.62f, 1.55f, 0.0f));
  EXPECT_FLOAT_EQ(p1.yaw, -std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(p1.pitch, -1.05f);
}

TEST(VrSimControls, KeysMouseAndWheel) {
  SimHead head = sim_preset(2);
  HeadPose pose;
  VrInput in;
  SimFrame f10;
  f10.f10 = true;
  for (int i = 0; i < 3; ++i) sim_step(head, f10, pose, in);
  EXPECT_EQ(head, sim_preset(2));  // three presses: back to the start

  SimFrame drag;
  drag.right_button = true;
  // The huge vertical motion drives pitch into its limit of 1.5 in one step. The 100 horizontal
  // units turn yaw by -0.3, or 0.003 per unit, from the preset's -0.25.
  drag.mouse_motion = {100.0f, -100000.0f};
  sim_step(head, drag, pose, in);
  EXPECT_FLOAT_EQ(head.pitch, 1.5f);
  EXPECT_FLOAT_EQ(head.yaw, -0.25f - 0.3f);
  drag.mouse_motion = {0.0f, 100000.0f};
  sim_step(head, drag, pose, in);
  EXPECT_FLOAT_EQ(head.pitch, -1.5f);
  // Motion without the right button must leave the head alone, so pitch stays at the lower limit
  // reached above.
  SimFrame no_button;
  no_button.mouse_motion = {500.0f, 500.0f};
  sim_step(head, no_button, pose, in);
  EXPECT_FLOAT_EQ(head.pitch, -1.5f);

  SimHead h0 = sim_preset(0);
  SimFrame wheel;
  wheel.wheel = 1.0f;
  sim_step(h0, wheel, pose, in);
  EXPECT_NEAR(h0.position.z, 1.6f - 0.25f, 1e-6f);
  // A wheel turn over the GUI belongs to the GUI, so z stays at the 1.35 left by the previous
  // step.
  wheel.gui_pointer = true;
  sim_step(h0, wheel, pose, in);
  EXPECT_NEAR(h0.position.z, 1.35f, 1e-6f);

  SimFrame keys;
  keys.f6 = keys.f8 = keys.f9 = keys.f4 = true;
  keys.cursor_ray = VrRay{{1, 2, 3}, {0, -1, 0}};
  sim_step(h0, keys, pose, in);
  EXPECT_TRUE(in.recenter && in.teleport && in.back_to_ball && in.panel);
  EXPECT_FALSE(in.aim || in.calibrate || in.test_shot);
  EXPECT_EQ(in.left_ray, keys.cursor_ray);
  EXPECT_EQ(in.right_ray, keys.cursor_ray);
  EXPECT_TRUE(pose.valid);
  EXPECT_FALSE(pose.controller);
  keys.gui_keyboard = true;
  // The ray is dropped too, since a leftover ray would make the input differ from an empty
  // VrInput.
  keys.cursor_ray.reset();
  sim_step(h0, keys, pose, in);
  EXPECT_EQ(in, VrInput{});  // cleared each frame; the GUI keeps the keys
}

TEST(VrSimHead, PoseIsYawThenPitch) {
  SimHead h;
  h.yaw = std::numbers::pi_v<float> / 2;
  h.pitch = -0.5f;
  engine::Transform t = sim_head_transform(h);
  glm::vec3 f = t.forward();
  EXPECT_NEAR(f.x, -std::cos(0.5f), 1e-5f);  // yaw pi/2 looks along -x
  EXPECT_NEAR(f.y, -std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(f.z, 0.0f, 1e-5f);
}

TEST(VrBench, SizeSwitchEyesAndProjections) {
  EXPECT_EQ(parse_bench_size("1280x720"), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));
  EXPECT_EQ(parse_bench_size(" +640 x 480 "), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
  for (const char* bad : {"1280*720", "1280x", "x720", "0x720", "1280x720x2", "99999999999x1"})
    EXPECT_EQ(parse_bench_size(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_bench_size(std::nullopt), std::nullopt);
  EXPECT_EQ(bench_log_line(1280, 720), "VR : banc d'essai, deux yeux hors écran de 1280×720");

  engine::Transform head = engine::Transform::from_xyz(1.0f, 1.6f, 0.0f);
  head.rotation = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
  // The side argument is -1 for the left eye and 1 for the right. The head is turned by 0.7 so
  // that the 0.064 spacing is checked along a rotated axis.
  auto l = bench_eye_transform(head, -1.0f);
  auto r = bench_eye_transform(head, 1.0f);
  EXPECT_NEAR(glm::distance(l.translation, r.translation), 0.064f, 1e-6f);
  EXPECT_EQ(bench_eye_angles(-1.0f), (HalfAngles{52.0f, 44.0f, 50.0f, 44.0f}));
  EXPECT_EQ(bench_eye_angles(1.0f), (HalfAngles{44.0f, 52.0f, 50.0f, 44.0f}));

  // The vertical half-angle is 40 degrees, so at 16:9 the side angle is atan(1.778 * tan 40°),
  // about 56.2 degrees.
  EXPECT_NEAR(desktop_angles(16.0f / 9.0f).left, 56.2f, 0.05f);
  EXPECT_FLOAT_EQ(desktop_angles(1.0f).up, 40.0f);

  // The eyes' projection maps the frustum edges to the clip edges.
  glm::mat4 m = engine::fov_projection(fov_of(bench_eye_angles(-1.0f)), bench_near, 2000.0f);
  auto ndc = [&](glm::vec3 p) { glm::vec4 c = m * glm::vec4(p, 1.0f); return glm::vec3(c) / c.w; };
  float rad52 = 52.0f * std::numbers::pi_v<float> / 180.0f;
  // At depth 1 the tangent of a half-angle is the offset of that frustum edge, so this point must
  // land exactly on the left clip edge.
  EXPECT_NEAR(ndc({-std::tan(rad52), 0.0f, -1.0f}).x, -1.0f, 1e-5f);
  EXPECT_NEAR(ndc({0.0f, 0.0f, -bench_near}).z, 0.0f, 1e-5f);  // near plane at depth 0
  float rad44 = 44.0f * std::numbers::pi_v<float> / 180.0f;
  EXPECT_NEAR(ndc({0.0f, std::tan(rad44), -1.0f}).y, -1.0f, 1e-5f);  // up is the top of the image
}

}  // namespace
}  // namespace quorvane::vr
