// The shot pipeline as engine systems on a headless app: a launch becomes a
// flight, plays back, is logged and applied; plus the small systems around it.
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "quorvane/history/log.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/start.hpp"
#include "quorvane/play/systems.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane {
namespace {

using namespace engine;

// escape_to_menu and auto_start are templates on the state type, so a two-value enum is enough to
// drive them.
enum class TestState { Menu, Playing };

// Run condition of the pipeline: with no RoundRes in the world it gives false and the chain is
// skipped.
bool round_in_play(OptRes<RoundRes> r) { return static_cast<bool>(r); }

// Runs the whole shot pipeline in a temporary home, so the files written by the history stay out
// of the real settings folder. Tests put a launch or a flag into the resources, call update and
// read the resources back.
struct PipelineTest : testing::TempHomeTest {
  App app;

  void SetUp() override {
    TempHomeTest::SetUp();
    testing::insert_shot_resources(app);
    app.insert_resource(history::RoundLog{});
    // The order lets one update carry a launch from pending to flight: the wind is refreshed
    // before the start that needs it, and toasts are ticked last.
    app.add_systems(Update, chain(play::refresh_wind, play::run_actions, play::start_shot, play::animate_shot,
                                  history::log_shots, play::tick_toasts)
                                .run_if(round_in_play));
    app.world().spawn(Ball{}, Transform{});
  }
  World& world() { return app.world(); }
};

// The round history cannot write its file: the player reads why in a toast.
TEST_F(PipelineTest, UnsavedRoundShowsAToast) {
  // A plain file takes the name of the folder the history needs, so its write must fail.
  testing::write_bytes(config_dir() / "rounds", "not a folder");
  world().resource_mut<RoundRes>().over = true;
  app.update();
  // saved is true although nothing could be written, so it says that the save was dealt with, not
  // that a file exists.
  ASSERT_TRUE(world().resource_mut<history::RoundLog>().saved);
  const auto& list = world().resource_mut<Toasts>().list;
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(list.back().text.starts_with("Partie non enregistrée : ")) << list.back().text;
}

// Follows one launch to the end. The flight plays back over many frames, the shot is logged when
// it finishes, and the stroke is counted only after the pause that follows.
TEST_F(PipelineTest, LaunchPlaysLogsAndApplies) {
  world().resource_mut<ShotState>().pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  app.update();
  ASSERT_TRUE(world().resource_mut<ShotState>().flight);
  EXPECT_TRUE(world().resource_mut<Wind>().set);
  int frames = 0;
  // The limit of 2000 frames is 100 s at 0.05 s each; it turns a flight that never ends into a
  // failure instead of a hang. More than 20 frames means that playback took over a second and was
  // not skipped.
  while (world().resource_mut<ShotState>().flight && frames < 2000) {
    app.update();
    ++frames;
  }
  ASSERT_LT(frames, 2000);
  EXPECT_GT(frames, 20);
  app.update();  // the logging system has read the message
  const auto& log = world().resource_mut<history::RoundLog>();
  ASSERT_EQ(log.shots.size(), 1u);
  EXPECT_EQ(log.shots[0].club, "W6");
  EXPECT_EQ(log.shots[0].ball_speed, 45.0);
  EXPECT_FALSE(log.shots[0].trace.empty());
  EXPECT_EQ(world().resource_mut<RoundRes>().players[0].strokes, 0);
  // 40 frames of 0.05 s make 2.0 s, enough to outlast the pause, which takes 32. The check just
  // before needs the stroke count still at 0, so it has to come ahead of this loop.
  for (int i = 0; i < 40; ++i) app.update();  // the 1.6 s pause
  EXPECT_EQ(world().resource_mut<RoundRes>().players[0].strokes, 1);
  EXPECT_EQ(world().resource_mut<ShotState>().shots.size(), 1u);
}

// No shot is played: the over flag alone triggers the save, on the next update.
TEST_F(PipelineTest, FinishedRoundIsSavedOnce) {
  world().resource_mut<RoundRes>().over = true;
  app.update();
  const auto& log = world().resource_mut<history::RoundLog>();
  EXPECT_TRUE(log.saved);
  ASSERT_TRUE(log.path);
  EXPECT_TRUE(std::filesystem::exists(*log.path));
  EXPECT_EQ(log.path->parent_path().filename(), "rounds");
}

TEST(PlaySystems, EscapeAndAutoStart) {
  App app;
  app.add_plugins(HeadlessPlugins{});
  app.insert_state(TestState::Playing);
  app.insert_resource(UiFlags{});
  app.insert_resource(PendingStart{});
  app.insert_resource(Mode{});
  app.init_resource<LeaveDialog>();
  app.add_systems(Update, play::escape_to_menu<TestState>);
  app.add_systems(Update, play::auto_start<TestState>);
  app.update();
  auto state = [&] { return app.world().resource_mut<State<TestState>>().current; };
  EXPECT_EQ(state(), TestState::Playing);
  // The second update sees the key released, and gives a state change requested in the first one a
  // frame to take effect.
  auto tap = [&](KeyCode key) {
    app.world().resource_mut<ButtonInput<KeyCode>>().press(key);
    app.update();
    app.world().resource_mut<ButtonInput<KeyCode>>().release(key);
    app.update();
  };

  app.world().resource_mut<UiFlags>().keyboard_captured = true;
  tap(KeyCode::Escape);
  EXPECT_EQ(state(), TestState::Playing);  // typing in a text field
  EXPECT_FALSE(app.world().resource<LeaveDialog>().open);

  // A round: Escape asks, held Escape does not repeat the request, the
  // arrow and Enter confirm.
  app.world().resource_mut<UiFlags>().keyboard_captured = false;
  // Pressed by hand because tap would release the key after one frame, and this case needs it held
  // over several.
  app.world().resource_mut<ButtonInput<KeyCode>>().press(KeyCode::Escape);
  app.update();
  app.update();
  app.update();
  EXPECT_TRUE(app.world().resource<LeaveDialog>().open);
  EXPECT_EQ(state(), TestState::Playing);
  app.world().resource_mut<ButtonInput<KeyCode>>().release(KeyCode::Escape);
  tap(KeyCode::ArrowDown);
  tap(KeyCode::NumpadEnter);
  EXPECT_EQ(state(), TestState::Menu);
  EXPECT_FALSE(app.world().resource<LeaveDialog>().open);

  // The range: Escape goes back at once.
  app.world().resource_mut<NextState<TestState>>().set(TestState::Playing);
  // The mode must be changed before the tap, since it decides whether Escape opens the dialog or
  // leaves at once.
  app.world().resource_mut<Mode>().value = 1;
  app.update();
  ASSERT_EQ(state(), TestState::Playing);
  tap(KeyCode::Escape);
  EXPECT_EQ(state(), TestState::Menu);

  // Takes two updates: auto_start asks for the change in the first, and the state is checked after
  // the second.
  app.world().resource_mut<PendingStart>().request = PendingStart::PracticeRange{};
  app.update();
  app.update();
  EXPECT_EQ(state(), TestState::Playing);
  EXPECT_FALSE(app.world().resource_mut<PendingStart>().empty());  // left for the round start
}

// Time is fixed at 0.5 s a frame. The toasts have aged 0.5 s at the first check, 1.0 s after the
// hole change and 4.0 s after the last loop, by when all must have gone.
TEST(PlaySystems, ToastsAgeAndWindFollowsTheHole) {
  App app;
  app.add_plugins(HeadlessPlugins{});
  app.insert_resource(TimeUpdate::fixed(0.5));
  Toasts toasts;
  for (int i = 0; i < 7; ++i) push_toast_owned(toasts, std::to_string(i));
  app.insert_resource(std::move(toasts));
  Settings settings;
  settings.wind_preset = WindPreset::Gusty;
  app.insert_resource(settings);
  app.insert_resource(testing::fixture_round());
  app.insert_resource(Wind{});
  app.add_systems(Update, group(play::tick_toasts, play::refresh_wind));
  app.update();  // first frame: no time passes
  app.update();
  const auto& list = app.world().resource_mut<Toasts>().list;
  // Of the seven toasts pushed the newest five remain: "0" and "1" are gone, so "2" is in front.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front().text, "2");
  const Wind first = app.world().resource_mut<Wind>();
  EXPECT_TRUE(first.set);
  EXPECT_GE(first.from_deg, 164.8);
  EXPECT_LT(first.from_deg, 224.9);
  // Changing the hole is all the test does; the wind has to notice by itself that it belongs to
  // another hole.
  app.world().resource_mut<RoundRes>().hole = 1;
  app.update();
  EXPECT_EQ(app.world().resource_mut<Wind>().hole, 1u);
  for (int i = 0; i < 6; ++i) app.update();
  EXPECT_TRUE(app.world().resource_mut<Toasts>().list.empty());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Checks the change of axes from course to scene: x stays, height becomes y, and course y becomes
// negative z, all relative to the origin. With this origin a point at (130, 250, 12) would land at
// (30, 2, -50). The origin differs on each axis, so swapped axes would show.
TEST(PlaySystems, MarkersFollowTheHole) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  RoundRes round = testing::fixture_round();
  const Origin origin{100.0, 200.0, 10.0};
  app.insert_resource(origin);
  app.insert_resource(round);
  const auto flag = app.world().spawn(Flag{}, engine::Transform{});
  const auto tee = app.world().spawn(TeeMarker{}, engine::Transform{});
  app.add_systems(engine::Update, play::update_markers);
  app.update();
  const auto& pin = round.holes[0].pin;
  const auto* f = app.world().get<engine::Transform>(flag);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->translation.x, static_cast<float>(pin[0] - origin.x));
  EXPECT_FLOAT_EQ(f->translation.y, static_cast<float>(pin[2] - origin.z));
  EXPECT_FLOAT_EQ(f->translation.z, static_cast<float>(origin.y - pin[1]));
  const auto* t = app.world().get<engine::Transform>(tee);
  // The tee marker sits 0.06 above the tee height, where the flag stands right at the pin's.
  EXPECT_NEAR(t->translation.y, round.holes[0].tee[2] + 0.06 - origin.z, 1e-4);
}

}  // namespace
}  // namespace quorvane
