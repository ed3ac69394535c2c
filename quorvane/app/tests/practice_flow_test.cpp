// A drill started from the menu's practice page, end to end on the headless
// engine and through its input resources: the rail, the launch, a keyboard
// shot, the results window, the way back to the menu and the record shown
// on the page, then again in a new run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "quorvane/app/build.hpp"
#include "quorvane/app/tests/headless_game.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/tests/gui_capture.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::drawn_text;

struct PracticeFlow : ::testing::Test {
  testing::ScratchDir home;
  std::unique_ptr<engine::App> app;

  void SetUp() override {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
  }

  void start() {
    app = testing::headless_game({});
  }

  engine::World& w() { return app->world(); }
  AppState state() { return w().resource<engine::State<AppState>>().current; }
  void tap(engine::KeyCode key) {
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(key);
    app->run_frames(1);
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().release(key);
    app->run_frames(2);
  }
  // The practice page from the home page: its card holds the focus.
  void open_practice_page() {
    ASSERT_EQ(w().resource<menu::MenuState>().screen, menu::MenuScreen::Home);
    w().resource_mut<menu::MenuState>().home_focus = 1;
    tap(engine::KeyCode::Enter);
    ASSERT_EQ(w().resource<menu::MenuState>().screen, menu::MenuScreen::Practice);
  }
};

TEST_F(PracticeFlow, ADrillFromThePageRunsScoresShowsItsResultsAndItsRecord) {
  start();
  open_practice_page();
  tap(engine::KeyCode::ArrowDown);  // the rail: "Trous dynamiques"
  ASSERT_EQ(w().resource<practice::PracticeSetup>().page, 1);
  // The builder with one target of one shot, as its fields would set it.
  auto& setup = w().resource_mut<practice::PracticeSetup>();
  setup.dynamic_builder = true;
  setup.dynamic.targets = 1;
  setup.dynamic.shots_per_target = 1;
  app->run_frames(1);
  EXPECT_TRUE(drawn_text().contains("Pas encore de record pour ce réglage."));

  tap(engine::KeyCode::Enter);  // launches the page's mode
  app->run_frames(2);
  ASSERT_EQ(state(), AppState::Playing);
  ASSERT_TRUE(w().has_resource<practice::ActiveDrill>());
  EXPECT_EQ(std::get<practice::StationDrill>(w().resource<practice::ActiveDrill>().run).key, "builder:100m");

  tap(engine::KeyCode::Space);  // a keyboard shot at the target
  for (int i = 0; i < 400 && !practice::run_finished(w().resource<practice::ActiveDrill>().run); ++i)
    app->run_frames(1);
  ASSERT_TRUE(practice::run_finished(w().resource<practice::ActiveDrill>().run));
  app->run_frames(2);
  const auto results = drawn_text();
  EXPECT_TRUE(results.contains("Résultats — Builder 100 m"));
  EXPECT_TRUE(results.contains("Points moyens par station"));
  const fs::path records = home.path / ".config" / "quorvane" / "challenges.json";
  ASSERT_TRUE(fs::exists(records));
  std::ifstream in(records);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"builder:100m\""), std::string::npos);
  EXPECT_NE(text.find("\"Alice\""), std::string::npos);

  tap(engine::KeyCode::Escape);
  ASSERT_EQ(state(), AppState::Menu);
  open_practice_page();
  app->run_frames(1);
  EXPECT_TRUE(drawn_text().contains("Record de Alice :"));

  // Next time: a new run reads the record and shows it on the page.
  app.reset();
  start();
  w().resource_mut<practice::PracticeSetup>().page = 1;
  w().resource_mut<practice::PracticeSetup>().dynamic_builder = true;
  open_practice_page();
  app->run_frames(1);
  EXPECT_TRUE(drawn_text().contains("Record de Alice :"));
}

}  // namespace
}  // namespace quorvane::app
