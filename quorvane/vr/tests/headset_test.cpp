// The game with a headset, end to end: the real OpenXR loader finds our test
// runtime, the demo course is played in both eyes, the head and the
// controllers act, and the session ends cleanly or is lost.
#include <numbers>

#include "engine/gfx/xr.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/vr/actions.hpp"
#include "quorvane/vr/panel.hpp"
#include "quorvane/vr/tests/headset_support.hpp"

namespace quorvane::vr {
namespace {

using testing::HeadsetTest;
using testing::pose_at;
constexpr float pi = std::numbers::pi_v<float>;

class HeadsetSession : public HeadsetTest {
 protected:
  // The demo course in the headset, at the lowest quality so that lavapipe
  // draws three views a frame quickly; until both eyes were submitted with
  // the round on.
  void start_round() {
    ASSERT_NO_FATAL_FAILURE(start({"--vr", "--vr-quality", "4", "--course", testing::demo_course}));
    bool ready = run_until(
        [&] {
          auto* state = app->world().try_resource<engine::State<AppState>>();
          return state && state->current == AppState::Playing && app->world().has_resource<RoundRes>() &&
                 xr->session_state() == XR_SESSION_STATE_FOCUSED && res<HeadPose>().valid &&
                 res<Rig>().placed && res<Rig>().fade_phase == FadePhase::Idle && eye(0).width > 0;
        },
        120);
    ASSERT_TRUE(ready) << log_text() << xr->last_error();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->update();
  }
  // One press of a controller input: down for a frame, then up.
  void press(const char* path) {
    xr->set_input(path, 1.0f);
    frames(2);
    xr->set_input(path, 0.0f);
    frames(2);
  }
};

TEST_F(HeadsetSession, PlaysTheDemoCourseInBothEyesFollowsTheHeadAndEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(start_round());
  EXPECT_TRUE(logged("OpenXR : session créée (2 vues de " + std::to_string(view_size.x) + "×" +
                     std::to_string(view_size.y) + ")"))
      << log_text();
  EXPECT_TRUE(logged("VR : recentrage initial depuis la tête"));
  EXPECT_TRUE(app->world().has_resource<Actions>());
  EXPECT_EQ(res<FrameTarget>().seconds, std::optional<float>(0.011111111f));

  // Both eyes: sky above the horizon, the course's grass below.
  keep_eyes("depart");
  for (std::uint32_t view : {0u, 1u}) {
    engine::RgbaImage im = eye(view);
    ASSERT_EQ(im.width, view_size.x);
    ASSERT_EQ(im.height, view_size.y);
    std::uint32_t mid = im.width / 2;
    EXPECT_TRUE(testing::sky_like(testing::pixel(im, mid, 4))) << "œil " << view;
    EXPECT_TRUE(testing::ground_like(testing::pixel(im, mid, im.height - 5))) << "œil " << view;
  }

  // The head looks up, then down: the eyes follow.
  xr->set_head(pose_at(0.0f, 1.6f, 0.0f, 0.0f, 0.9f));
  frames(2);
  double up = testing::sky_share(eye(0));
  keep_eyes("tete-haute");
  EXPECT_EQ(res<HeadPose>().head.rotation, glm::angleAxis(0.9f, glm::vec3(1, 0, 0)));
  xr->set_head(pose_at(0.0f, 1.6f, 0.0f, 0.0f, -0.9f));
  frames(2);
  double down = testing::sky_share(eye(0));
  keep_eyes("tete-basse");
  EXPECT_GT(up, 0.9);
  EXPECT_LT(down, 0.1);
  xr->set_head(pose_at(0.0f, 1.6f, 0.0f));
  frames(2);

  // The right trigger, pointed at the ground ahead, aims there.
  Aim before = res<Aim>();
  xr->set_aim(1, pose_at(0.2f, 1.2f, -0.3f, 0.3f, -0.35f));
  press("/user/hand/right/input/trigger/value");
  EXPECT_NE(res<Aim>().dir, before.dir);

  // B shows the scorecard on the panel; X plays a test shot.
  EXPECT_EQ(res<PanelMode>(), PanelMode::Shot);
  press("/user/hand/right/input/b/click");
  EXPECT_EQ(res<PanelMode>(), PanelMode::Card);
  keep_eyes("carte");
  ASSERT_FALSE(res<ShotState>().flight);
  const std::size_t played = res<ShotState>().shots.size();
  press("/user/hand/left/input/x/click");
  // Frames are long on the software driver: the shot may already be over.
  const ShotState& shot = res<ShotState>();
  EXPECT_TRUE(shot.pending || shot.flight || shot.shots.size() > played);

  // The user leaves VR from the runtime: the session stops, ends and the
  // game closes without error.
  xr->request_exit();
  std::optional<engine::AppExit> exit;
  for (int i = 0; i < 10 && !exit; ++i) {
    app->update();
    exit = app->exit_requested();
  }
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->is_success());
  EXPECT_EQ(xr->session_state(), 0);  // no session left
  EXPECT_EQ(xr->calls("xrEndSession"), 1u);
  EXPECT_EQ(xr->calls("xrDestroySession"), 1u);
  EXPECT_EQ(res<engine::XrState>().status, engine::XrStatus::Exiting);
  EXPECT_TRUE(logged("VR : session terminée par le runtime OpenXR, fermeture du jeu"));
  EXPECT_STREQ(xr->last_error(), "");
  app.reset();
  EXPECT_EQ(xr->calls("xrDestroyInstance"), 1u);
}

TEST_F(HeadsetSession, LostHeadsetEndsVrAndTheDesktopGameGoesOn) {
  ASSERT_NO_FATAL_FAILURE(start_round());
  std::uint64_t submitted = xr->frames_submitted();
  xr->lose_session();
  frames(3);
  EXPECT_EQ(res<engine::XrState>().status, engine::XrStatus::Unavailable);
  EXPECT_TRUE(logged("VR : casque perdu (XR_ERROR_SESSION_LOST) : la réalité virtuelle s'arrête, la partie "
                     "continue sur l'écran du PC"))
      << log_text();
  const auto& toasts = res<Toasts>().list;
  EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(),
                          [](const Toast& t) { return t.text == "Casque VR perdu : la partie continue sur l'écran du PC."; }));
  EXPECT_FALSE(res<HeadPose>().valid);
  EXPECT_EQ(xr->calls("xrDestroySession"), 1u);
  // The panel belongs to the headset: the desktop view no longer shows it.
  EXPECT_EQ(res<PanelMode>(), PanelMode::Hidden);
  int quads = 0;
  for (auto [quad, vis] : app->world().query<const PanelQuad, const engine::Visibility>()) {
    (void)quad;
    EXPECT_EQ(vis, engine::Visibility::Hidden);
    ++quads;
  }
  EXPECT_EQ(quads, 1);

  // The desktop game goes on: frames are drawn, no new session is tried,
  // and the keyboard still plays a shot.
  EXPECT_FALSE(app->exit_requested());
  res<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::Space);
  frames(3);
  EXPECT_TRUE(res<ShotState>().pending || res<ShotState>().flight || res<ShotState>().last);
  EXPECT_FALSE(app->exit_requested());
  EXPECT_EQ(xr->frames_submitted(), submitted);
  EXPECT_EQ(xr->calls("xrCreateSession"), 1u);
  for (auto [cam] : app->world().query<const engine::XrEyeCamera>()) {
    (void)cam;
    ADD_FAILURE() << "eye camera left after the loss";
  }
}

}  // namespace
}  // namespace quorvane::vr
