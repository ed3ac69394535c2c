// The rig: calibration and its file, placement at the ball or a look point,
// and the fade that hides every move.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/rig.hpp"

namespace quorvane::vr {
namespace {

namespace fs = std::filesystem;
// Follows the rig from calibration to placement. Calibration ties a ball spot and a heading in the
// room to the rig, from the head or from the controller, and only the precise kind is meant to
// outlive the session. Placement then needs that calibration: each place_step picks a target from
// the ball or a look point, and moves the rig while the view is black. Both steps work on plain
// Rig, HeadPose and VrInput values, so the tests drive them frame by frame without a headset.
constexpr float pi = std::numbers::pi_v<float>;

using testing::TempDir;

TEST(VrCalibFile, WrittenPrettyInKeyOrderAndReadBack) {
  Calib c{{0.5f, -0.1f}, 1.5f, true};
  // Floats are written in their short form: -0.1f appears as -0.1, not as the longer digits of its
  // double value.
  EXPECT_EQ(calib_to_json(c), "{\n  \"ball\": [\n    0.5,\n    -0.1\n  ],\n  \"yaw\": 1.5,\n  \"precise\": true\n}");
  EXPECT_EQ(calib_from_json(calib_to_json(c)), c);
  // Key order is free, unknown keys are skipped and whole numbers are accepted for floats.
  EXPECT_EQ(calib_from_json(R"({"precise": false, "x": [1], "yaw": 2, "ball": [1, 2]})"),
            (Calib{{1.0f, 2.0f}, 2.0f, false}));
  // The same fields are also read from a plain array, in the order ball, yaw, precise.
  EXPECT_EQ(calib_from_json("[[0.5, -0.1], 1.5, true]"), c);
  // Refused in turn: a missing key, a repeated key, a ball with one coordinate, a yaw given as
  // text, truncated JSON and null.
  for (const char* bad : {R"({"ball": [1, 2], "yaw": 1})", R"({"ball": [1, 2], "yaw": 1, "yaw": 2, "precise": true})",
                          R"({"ball": [1], "yaw": 1, "precise": true})", R"({"ball": [1, 2], "yaw": "1", "precise": true})",
                          "{", "null"})
    EXPECT_FALSE(calib_from_json(bad)) << bad;
}

TEST(VrCalibFile, OnlyAPreciseCalibrationIsKeptAtStart) {
  TempDir dir;
  EXPECT_EQ(load_calib(dir.path), std::nullopt);  // missing
  Calib precise{{0.25f, 0.75f}, -0.5f, true};
  EXPECT_TRUE(save_calib(dir.path / "sub", precise));  // folders created
  EXPECT_EQ(load_calib(dir.path / "sub"), precise);
  // No temporary file may remain beside the calibration after a successful save.
  EXPECT_FALSE(fs::exists(dir.path / "sub" / "vr.json.tmp"));
  // Saving accepts a quick calibration; it is the loading that turns it away.
  EXPECT_TRUE(save_calib(dir.path, Calib{{0.25f, 0.75f}, -0.5f, false}));
  EXPECT_EQ(load_calib(dir.path), std::nullopt);
  std::ofstream(calib_path(dir.path)) << "{ broken";
  EXPECT_EQ(load_calib(dir.path), std::nullopt);
}

// A tracked pose from a room position and a heading. Positive yaw turns left, so pi / 2 faces -x.
engine::Transform head_at(glm::vec3 p, float yaw) {
  engine::Transform t = engine::Transform::from_translation(p);
  t.rotation = yaw_rotation(yaw);
  return t;
}

TEST(VrCalib, FromTheHeadIsHalfAMetreAheadAndYawHelpersAgree) {
  Calib c = calib_from_head(head_at({1.0f, 1.7f, 2.0f}, pi / 2));  // facing -x
  // The ball goes 0.45 m ahead of the head: 1.0 - 0.45 = 0.55 along -x. The calibration's ball.y
  // holds the room's z, which is unchanged here.
  EXPECT_NEAR(c.ball.x, 0.55f, 1e-5f);
  EXPECT_NEAR(c.ball.y, 2.0f, 1e-5f);
  EXPECT_NEAR(c.yaw, pi / 2, 1e-5f);
  EXPECT_FALSE(c.precise);
  // Looking straight down, the forward axis has no horizontal part, and the helpers must still
  // give a usable heading.
  glm::quat down = glm::angleAxis(-pi / 2, glm::vec3(1, 0, 0));  // looking straight down
  EXPECT_EQ(ground_forward(down), glm::vec2(0.0f, -1.0f));
  EXPECT_EQ(yaw_of(down), 0.0f);
  EXPECT_NEAR(rotation_angle(yaw_rotation(0.1f), yaw_rotation(0.3f)), 0.2f, 1e-4f);
}

TEST(VrCalib, InitialRecentringThenPreciseAndQuick) {
  Rig rig;
  HeadPose head;
  VrInput in;
  std::vector<Calib> saved;
  // Records what would be written, so the test can tell a calibration that is saved from one that
  // is only applied.
  CalibSaver save = [&](const Calib& c) -> std::expected<void, std::string> {
    saved.push_back(c);
    return {};
  };
  auto info = [](std::vector<std::string> lines) { return CalibLog{std::move(lines), {}}; };
  EXPECT_EQ(calibration_step(rig, head, in, save), CalibLog{});  // no head yet
  EXPECT_FALSE(rig.calib);

  head.valid = true;
  head.head = head_at({0.0f, 1.7f, 0.0f}, 0.0f);
  // The first valid head pose calibrates by itself, without any button, and this result is not
  // saved.
  EXPECT_EQ(calibration_step(rig, head, in, save), info({"VR : recentrage initial depuis la tête"}));
  EXPECT_NEAR(rig.calib->ball.y, -0.45f, 1e-6f);
  EXPECT_TRUE(saved.empty());

  // With both buttons set, calibrating takes precedence. Without a controller pose the step then
  // does nothing, so the old calibration and the pending target survive.
  in.calibrate = true;
  in.recenter = true;
  rig.pending = engine::Transform{};
  EXPECT_EQ(calibration_step(rig, head, in, save), CalibLog{});  // no controller: nothing, not even the recenter
  EXPECT_TRUE(rig.pending);

  head.controller = head_at({0.3f, 0.1f, -0.2f}, pi / 2);
  // The spot is the controller's x and z, its height is dropped, and its yaw of pi / 2 is logged
  // as 90°.
  EXPECT_EQ(calibration_step(rig, head, in, save), info({"VR : calibrage précis enregistré (0.30, -0.20) cap 90.0°"}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].precise);
  EXPECT_EQ(rig.calib, saved[0]);
  // A new calibration drops the pending target.
  EXPECT_FALSE(rig.pending);

  // The recenter flag is still set, so this frame does the quick kind. It replaces the precise
  // calibration in the rig but is not saved, which leaves the stored one intact.
  in.calibrate = false;
  EXPECT_EQ(calibration_step(rig, head, in, save), info({"VR : recentrage rapide"}));
  EXPECT_FALSE(rig.calib->precise);
  EXPECT_EQ(saved.size(), 1u);
}

// A calibration the file could not keep still applies, and the log says it
// was not saved rather than "enregistré".
TEST(VrCalib, PreciseCalibrationThatCannotBeWrittenIsNotReportedSaved) {
  TempDir dir;
  // A plain file where the folder should be makes the save fail whatever the user's rights.
  std::ofstream(dir.path / "blocked") << "not a folder";
  Rig rig;
  HeadPose head;
  // head.valid is left unset: a precise calibration needs only the controller's pose.
  head.controller = head_at({0.3f, 0.1f, -0.2f}, pi / 2);
  VrInput in;
  in.calibrate = true;
  CalibSaver save = [&](const Calib& c) { return save_calib(dir.path / "blocked", c); };
  CalibLog log = calibration_step(rig, head, in, save);
  EXPECT_TRUE(log.info.empty());
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_TRUE(log.warnings[0].starts_with(
      "VR : calibrage précis appliqué pour cette partie mais non enregistré (0.30, -0.20) cap 90.0° : "))
      << log.warnings[0];
  EXPECT_FALSE(log.warnings[0].starts_with("VR : calibrage précis enregistré"));
  EXPECT_TRUE(rig.calib && rig.calib->precise);
  EXPECT_FALSE(fs::exists(dir.path / "blocked" / "vr.json"));
  EXPECT_TRUE(save_calib(dir.path, *rig.calib));  // a writable folder: saved
}

// Drives place_step with a rig ready to be placed: ball spot at the room's origin, head above it,
// and an idle game with its ball at (10, 2, -20). With that calibration the rig's translation
// equals the ball's position, which keeps expected values simple.
struct Placer {
  Rig rig;
  HeadPose head;
  PlaceContext ctx;
  Placer() {
    rig.calib = Calib{{0.0f, 0.0f}, 0.0f, false};
    head.valid = true;
    head.head = head_at({0.0f, 1.7f, 0.0f}, 0.0f);
    ctx.idle = true;
    ctx.ball_scene = glm::vec3(10.0f, 2.0f, -20.0f);
  }
  void frame(float dt = 0.05f, const VrInput& in = {}, std::optional<glm::vec3> hit = std::nullopt) {
    place_step(rig, head, in, ctx, hit, dt);
  }
  // Runs frames until the fade is idle again; returns the frames run.
  int settle() {
    // At least one frame runs even if the fade is idle, so a change made just before is seen. The
    // limit of 200 stops a fade that would never end.
    int n = 0;
    do {
      frame();
      ++n;
    } while (rig.fade_phase != FadePhase::Idle && n < 200);
    return n;
  }
};

TEST(VrPlace, FirstPlacementSnapsAndFadesInFromBlack) {
  Placer p;
  // A zero-length frame shows the snap before the fade has progressed: fully black and already in
  // place.
  p.frame(0.0f);
  EXPECT_TRUE(p.rig.placed);
  EXPECT_EQ(p.rig.transform.translation, glm::vec3(10.0f, 2.0f, -20.0f));
  EXPECT_EQ(p.rig.fade, 1.0f);
  EXPECT_EQ(p.rig.fade_phase, FadePhase::In);
  // Half of the 0.3 s fade-in, hence a fade of 0.5.
  p.frame(0.15f);
  EXPECT_NEAR(p.rig.fade, 0.5f, 1e-5f);
  p.frame(0.15f);
  EXPECT_EQ(p.rig.fade_phase, FadePhase::Idle);
  EXPECT_EQ(p.rig.fade, 0.0f);
}

TEST(VrPlace, AimTurnWaitsForStillnessAndBigMoveFadesAtOnce) {
  Placer p;
  p.frame();
  p.settle();
  // Aim 5 degrees to the east: the rig turns about the ball.
  float a = 5.0f * pi / 180.0f;
  p.ctx.aim_dir = {std::sin(a), std::cos(a)};
  int frames_before_fade = 0;
  while (p.rig.fade_phase == FadePhase::Idle && frames_before_fade < 100) {
    p.frame(0.1f);
    ++frames_before_fade;
  }
  // With 0.1 s frames the target has been steady for 0.3 s after three and 0.4 s after four, so
  // the fourth passes the wait.
  EXPECT_EQ(frames_before_fade, 4);  // 0.35 s of a steady target
  p.settle();
  // An aim towards the east is a turn to the right, hence the negative yaw.
  EXPECT_NEAR(yaw_of(p.rig.transform.rotation), -a, 1e-4f);

  // A ball 5 m away: the fade starts in the same frame.
  p.ctx.ball_scene = glm::vec3(15.0f, 2.0f, -20.0f);
  p.frame();
  EXPECT_EQ(p.rig.fade_phase, FadePhase::Out);
  p.frame(0.2f);  // past 0.18 s: switched
  EXPECT_EQ(p.rig.fade_phase, FadePhase::In);
  // The rig moves at the end of the fade-out, when the view is black.
  EXPECT_NEAR(p.rig.transform.translation.x, 15.0f, 1e-4f);

  // Targets within 3 cm and 0.004 rad of the applied placement cause no fade.
  p.settle();
  p.ctx.ball_scene = glm::vec3(15.02f, 2.0f, -20.0f);
  // 20 frames of 0.05 s last 1 s, well past the 0.35 s wait, so it is the small distance that
  // prevents the fade.
  for (int i = 0; i < 20; ++i) p.frame();
  EXPECT_EQ(p.rig.fade_phase, FadePhase::Idle);
  EXPECT_NEAR(p.rig.transform.translation.x, 15.0f, 1e-4f);
}

TEST(VrPlace, LookPointHoldsUntilShotOrBackToBall) {
  Placer p;
  p.frame();
  p.settle();
  VrInput teleport;
  teleport.teleport = true;
  // The player stands away from the room's origin, so the rig must be offset for the head, not the
  // origin, to land on the chosen point.
  p.head.head = head_at({0.5f, 1.7f, 0.2f}, 0.0f);
  p.frame(0.05f, teleport, glm::vec3(100.0f, 7.0f, -300.0f));
  ASSERT_TRUE(p.rig.look);
  EXPECT_EQ(p.rig.fade_phase, FadePhase::Out);
  p.settle();
  engine::Transform world_head = compose(p.rig.transform, p.head.head);
  EXPECT_NEAR(world_head.translation.x, 100.0f, 1e-3f);
  EXPECT_NEAR(world_head.translation.z, -300.0f, 1e-3f);
  // Only the floor takes the point's height; the head stays 1.7 m above it.
  EXPECT_NEAR(p.rig.transform.translation.y, 7.0f, 1e-4f);

  // Not idle: a teleport is ignored.
  p.ctx.idle = false;
  p.frame(0.05f, teleport, glm::vec3(0.0f));
  EXPECT_EQ(p.rig.look->point, glm::vec3(100.0f, 7.0f, -300.0f));
  // A shot in flight drops the look point; the rig does not move.
  p.ctx.in_flight = true;
  // The rig stays at the look point during the flight, even though the look point itself is gone.
  engine::Transform before = p.rig.transform;
  p.frame();
  EXPECT_FALSE(p.rig.look);
  EXPECT_EQ(p.rig.transform, before);
  EXPECT_EQ(p.rig.fade_phase, FadePhase::Idle);

  // Round over: no target, the rig stays.
  p.ctx = {};
  p.ctx.idle = true;
  p.ctx.round_over = true;
  p.ctx.ball_scene = glm::vec3(0.0f);
  for (int i = 0; i < 20; ++i) p.frame();
  EXPECT_EQ(p.rig.transform, before);
}

TEST(VrPlace, NoCalibrationNoMoveAndResetSnapsNextRound) {
  Placer p;
  p.rig.calib.reset();
  // Forced by hand: without a calibration the step must leave the fade value alone, even in the
  // middle of a fade.
  p.rig.fade_phase = FadePhase::Out;
  p.frame();
  EXPECT_FALSE(p.rig.placed);
  EXPECT_EQ(p.rig.fade, 0.0f);  // no fade progress either

  Placer q;
  q.frame();
  q.settle();
  q.rig.look = LookPoint{};
  reset_rig(q.rig);
  EXPECT_FALSE(q.rig.placed);
  EXPECT_FALSE(q.rig.look);
  EXPECT_FALSE(q.rig.pending);
  q.ctx.ball_scene = glm::vec3(50.0f, 0.0f, 0.0f);
  // After a reset the next placement behaves like the first one: it snaps and fades in, without
  // fading out from the old place.
  q.frame(0.0f);
  EXPECT_EQ(q.rig.transform.translation, glm::vec3(50.0f, 0.0f, 0.0f));
  EXPECT_EQ(q.rig.fade_phase, FadePhase::In);
}

}  // namespace
}  // namespace quorvane::vr
