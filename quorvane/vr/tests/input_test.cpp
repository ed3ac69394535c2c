// Headset input: action and binding tables, one-frame presses, the recenter
// tap and hold, the club flick, the head from the eyes and the hand rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quorvane/vr/input.hpp"

namespace quorvane::vr {
namespace {

// Spot checks on the tables. The bindings of the simple profile are compared in table order, so
// moving one fails the test even if the set stays the same.
TEST(VrInputTables, TenActionsAndFifteenBindings) {
  EXPECT_EQ(action_def(ActionId::Recenter).localised, "Recentrer / calibrer");
  EXPECT_EQ(action_def(ActionId::Club).kind, ActionKind::Vector2);
  std::vector<ActionId> simple;
  for (const auto& b : suggested_bindings)
    if (b.profile == simple_profile) simple.push_back(b.action);
  EXPECT_EQ(simple, (std::vector<ActionId>{ActionId::AimLeft, ActionId::AimRight, ActionId::Aim, ActionId::Teleport,
                                           ActionId::Panel}));
  // Looked up by position: a binding inserted or removed before index 9 shifts this check to
  // another entry.
  EXPECT_EQ(suggested_bindings[9].path, "/user/hand/right/input/thumbstick/click");
  EXPECT_EQ(suggested_bindings[9].profile, touch_profile);
}

struct Frame {
  ActionReads reads;
  VrInput out;
};

// Runs one frame. The VrInput is new each time, so a flag set in the result was raised by this
// frame; what must last between frames lives in the tracker. At the default dt, ten calls make one
// second.
VrInput step(InputTracker& t, const ActionReads& r, float dt = 0.1f) {
  VrInput in;
  apply_action_reads(t, r, dt, in);
  return in;
}

// The three values are whether the read succeeded, whether the action is active, and how far the
// trigger is pulled.
ActionReads trigger(float aim) {
  ActionReads r;
  r.aim = {true, true, aim};
  return r;
}

TEST(VrInputPresses, TriggerAboveThresholdGivesOneFramePress) {
  InputTracker t;
  EXPECT_FALSE(step(t, trigger(0.7f)).aim);  // 0.7 exactly is not pressed
  EXPECT_TRUE(step(t, trigger(0.71f)).aim);
  EXPECT_FALSE(step(t, trigger(0.9f)).aim);  // held
  EXPECT_FALSE(step(t, trigger(0.1f)).aim);
  EXPECT_TRUE(step(t, trigger(0.9f)).aim);   // pressed again
  ActionReads failed = trigger(0.1f);
  // Releases the trigger first, so that the failed read below is not refused merely because the
  // trigger was still held.
  step(t, failed);
  failed.aim = {false, true, 1.0f};  // a failed read never presses
  EXPECT_FALSE(step(t, failed).aim);
  ActionReads inactive = trigger(1.0f);
  inactive.aim.active = false;
  EXPECT_FALSE(step(t, inactive).aim);
}

ActionReads recenter(bool down) {
  ActionReads r;
  r.recenter = {true, true, down};
  return r;
}

// A short press acts on release and a long one acts during the hold, so the two cannot both come
// from one press.
TEST(VrInputPresses, RecenterTapAndHold) {
  InputTracker t;
  int recenters = 0, calibrates = 0;
  // Too short for a hold, and nothing may fire while the button is still down.
  for (int i = 0; i < 5; ++i) {  // 0.5 s
    auto in = step(t, recenter(true));
    recenters += in.recenter;
    calibrates += in.calibrate;
  }
  auto release = step(t, recenter(false));
  EXPECT_TRUE(release.recenter);
  EXPECT_EQ(recenters + calibrates, 0);

  // Keeps the frame numbers, to check both that calibration fires once and when it does.
  std::vector<int> calib_frames;
  for (int i = 0; i < 20; ++i) {  // 2 s
    auto in = step(t, recenter(true));
    EXPECT_FALSE(in.recenter);
    if (in.calibrate) calib_frames.push_back(i);
  }
  ASSERT_EQ(calib_frames.size(), 1u);
  // Frames 8 to 10 at 0.1 s each mean about one second of hold, with a frame's margin on either
  // side for rounding in the summed time.
  EXPECT_GE(calib_frames[0], 8);
  EXPECT_LE(calib_frames[0], 10);
  // The hold has already been used for calibration, so letting go must not recenter as well.
  auto after = step(t, recenter(false));
  EXPECT_FALSE(after.recenter);
  EXPECT_FALSE(after.calibrate);
}

ActionReads stick(float x) {
  ActionReads r;
  r.club = {true, true, {x, 0.0f}};
  return r;
}

// A flick counts only when armed, and the stick arms by coming back near the centre. Starting
// disarmed means a stick already tilted at the start changes nothing.
TEST(VrInputPresses, StickFlickChangesClubOncePerReturnToCentre) {
  InputTracker t;
  EXPECT_FALSE(step(t, stick(1.0f)).club_next);  // starts disarmed
  EXPECT_FALSE(step(t, stick(1.0f)).club_next);
  step(t, stick(0.0f));
  EXPECT_TRUE(step(t, stick(1.0f)).club_next);
  EXPECT_FALSE(step(t, stick(1.0f)).club_next);  // held
  step(t, stick(0.5f));
  EXPECT_FALSE(step(t, stick(0.9f)).club_next);  // not back below 0.3
  step(t, stick(0.2f));
  auto left = step(t, stick(-0.8f));
  EXPECT_TRUE(left.club_prev);
  EXPECT_FALSE(left.club_next);
}

// The position is the mean of the eyes: x is (-0.032 + 0.032) / 2 = 0 and z is (0 + 0.2) / 2 =
// 0.1. The rotation is not averaged: the right eye is turned by one radian and the result is still
// the left eye's.
TEST(VrInputHead, HeadAveragesEyesAndIsInvalidAtOrigin) {
  HeadPose pose;
  engine::Transform l = engine::Transform::from_xyz(-0.032f, 1.7f, 0.0f);
  engine::Transform r = engine::Transform::from_xyz(0.032f, 1.7f, 0.2f);
  r.rotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  std::vector<engine::Transform> eyes{l, r};
  head_from_eyes(pose, true, eyes);
  EXPECT_TRUE(pose.valid);
  EXPECT_NEAR(pose.head.translation.x, 0.0f, 1e-6f);
  EXPECT_NEAR(pose.head.translation.z, 0.1f, 1e-6f);
  EXPECT_EQ(pose.head.rotation, l.rotation);

  // Both eyes at the origin count as no tracking, even though the flag passed in is true.
  std::vector<engine::Transform> untracked{engine::Transform{}, engine::Transform{}};
  head_from_eyes(pose, true, untracked);
  EXPECT_FALSE(pose.valid);
  // With the flag false the eyes are ignored, and the last head pose is kept but marked invalid.
  HeadPose kept;
  kept.head = l;
  head_from_eyes(kept, false, eyes);
  EXPECT_FALSE(kept.valid);
  EXPECT_EQ(kept.head, l);
}

TEST(VrInputHands, RaysFollowTheRigAndDegenerateRotationPointsForward) {
  engine::Transform rig = engine::Transform::from_xyz(100.0f, 5.0f, -20.0f);
  rig.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  engine::Transform right = engine::Transform::from_xyz(0.0f, 1.0f, 0.0f);
  engine::Transform left = engine::Transform::from_xyz(0.0f, 1.0f, 0.0f);
  left.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);  // degenerate
  rig.rotation = glm::quat(1, 0, 0, 0);
  std::vector<HandPose> hands{{Hand::Left, left}, {Hand::Right, right}};
  HeadPose pose;
  VrInput in;
  // Fills both outputs: the right hand's pose, still relative to the rig, goes to the head pose's
  // controller, and the rays go to the input in world space.
  hands_to_input(hands, rig, pose, in);
  ASSERT_TRUE(pose.controller);
  EXPECT_EQ(*pose.controller, right);
  ASSERT_TRUE(in.right_ray && in.left_ray);
  // The hand's height of 1 is added to the rig's 5, giving 6.
  EXPECT_EQ(in.right_ray->origin, glm::vec3(100.0f, 6.0f, -20.0f));
  EXPECT_EQ(in.right_ray->direction, glm::vec3(0.0f, 0.0f, -1.0f));
  // An all-zero quaternion holds no direction, so the ray falls back to straight ahead, -z.
  EXPECT_EQ(in.left_ray->direction, glm::vec3(0.0f, 0.0f, -1.0f));
}

}  // namespace
}  // namespace quorvane::vr
