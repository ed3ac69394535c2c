/*
 * Turns raw action reads, eye cameras and controller poses into the `VrInput` and `HeadPose` the
 * game works with. `InputTracker` carries the previous presses, the hold time and the stick's
 * armed state from frame to frame, so `apply_action_reads` should see each frame once.
 */
#include "quorvane/vr/input.hpp"

#include <cmath>

#include "engine/check.hpp"
#include "quorvane/vr/rays.hpp"

namespace quorvane::vr {

const ActionDef& action_def(ActionId id) {
  for (const auto& d : action_defs)
    if (d.id == id) return d;
  engine::fail("action VR inconnue");
}

bool trigger_pressed(const FloatRead& r) { return r.ok && r.active && r.value > 0.7f; }
bool button_pressed(const BoolRead& r) { return r.ok && r.active && r.value; }

void apply_action_reads(InputTracker& t, const ActionReads& reads, float dt, VrInput& input) {
  std::array<bool, 7> now{trigger_pressed(reads.aim),        trigger_pressed(reads.teleport),
                          button_pressed(reads.back_to_ball), button_pressed(reads.panel),
                          button_pressed(reads.test_shot),    button_pressed(reads.recenter),
                          button_pressed(reads.reset_aim)};
  // True just on the frame a press begins. Index 5, recenter, is left out because it depends on
  // how long the button is held.
  auto edge = [&](std::size_t i) { return now[i] && !t.prev_pressed[i]; };
  input.aim = edge(0);
  input.teleport = edge(1);
  input.back_to_ball = edge(2);
  input.panel = edge(3);
  input.test_shot = edge(4);
  input.reset_aim = edge(6);

  if (now[5]) {
    // Comparing before and after adding `dt` makes calibrate fire once per hold: 0.99 s plus 0.02
    // s crosses 1 s, while the next frame already starts at 1.01 s.
    bool before = t.hold_time < 1.0f;
    t.hold_time += dt;
    if (before && t.hold_time >= 1.0f) input.calibrate = true;
  } else {
    // A tap is known only at release, so recenter fires then, and a hold that reached calibration
    // does not also recenter.
    if (t.prev_pressed[5] && t.hold_time < 1.0f) input.recenter = true;
    t.hold_time = 0.0f;
  }

  float x = (reads.club.ok && reads.club.active) ? reads.club.value.x : 0.0f;
  // Between 0.3 and 0.75 nothing changes, so one flick gives one club step and a stick held over
  // must return near the centre first.
  if (std::abs(x) < 0.3f) {
    t.stick_armed = true;
  } else if (std::abs(x) > 0.75f && t.stick_armed) {
    t.stick_armed = false;
    input.club_next = x > 0.0f;
    input.club_prev = x < 0.0f;
  }
  t.prev_pressed = now;
}

void head_from_eyes(HeadPose& pose, bool session_running, std::span<const engine::Transform> eyes) {
  if (!session_running || eyes.empty()) {
    pose.valid = false;
    return;
  }
  glm::vec3 sum{0.0f};
  for (const auto& e : eyes) sum += e.translation;
  engine::Transform head;
  head.translation = sum / static_cast<float>(eyes.size());
  head.rotation = eyes.front().rotation;
  pose.head = head;
  pose.valid = head.translation != glm::vec3(0.0f);
}

void hands_to_input(std::span<const HandPose> hands, const engine::Transform& rig, HeadPose& pose,
                    VrInput& input) {
  pose.controller.reset();
  for (const auto& h : hands) {
    if (h.hand == Hand::Right && !pose.controller) pose.controller = h.pose;
  }
  for (const auto& h : hands) {
    VrRay ray = ray_from_pose(rig, h.pose);
    if (h.hand == Hand::Right) input.right_ray = ray;
    else input.left_ray = ray;
  }
}

}  // namespace quorvane::vr
