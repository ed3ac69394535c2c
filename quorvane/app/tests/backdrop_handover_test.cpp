// Entering a round on the course the menu's flyover already loaded takes
// that course over instead of reading the folder again; another folder is
// read from disk, and the slot is emptied either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "quorvane/app/build.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/backdrop.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;

struct Handover : ::testing::Test {
  testing::ScratchDir home;
  fs::path flown, other;
  std::unique_ptr<engine::App> app;

  void SetUp() override {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
    ::unsetenv("QUORVANE_MENU_NO3D");
    fs::create_directories(home.path / "lib");
    fs::create_directories(home.path / "elsewhere");
    flown = testing::copy_fixture(home.path / "lib", "a");
    other = testing::copy_fixture(home.path / "elsewhere", "b");
    const std::vector<std::string> args = {"--courses", (home.path / "lib").string()};
    const auto scan = scan_command_line(args);
    auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto startup = std::get<Startup>(prepare_startup(scan.options, no_env, std::nullopt, [] { return Config{}; }));
    startup.config.settings.port = 0;
    app = std::make_unique<engine::App>();
    build_app(*app, std::move(startup), AppPlatform::Headless, no_env);
    app->insert_resource(engine::TimeUpdate::fixed(0.05));
    // The flyover loads the selected course on a worker.
    for (int i = 0; i < 600 && !w().resource<menu::Backdrop>().current; ++i) {
      app->run_frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(w().resource<menu::Backdrop>().current.has_value());
    ASSERT_EQ(w().resource<menu::Backdrop>().current->folder, flown);
  }

  engine::World& w() { return app->world(); }
  void start(const fs::path& folder) {
    w().resource_mut<PendingStart>().request = PendingStart::CourseFolder{folder};
    app->run_frames(3);
  }
  AppState state() { return w().resource<engine::State<AppState>>().current; }
};

TEST_F(Handover, TheFlownCourseIsTakenOver) {
  // The folder can no longer be read: only the course in hand can start.
  fs::remove(flown / "course.json");
  start(flown);
  ASSERT_EQ(state(), AppState::Playing);
  ASSERT_TRUE(w().has_resource<RoundRes>());
  EXPECT_EQ(w().resource<Course>().folder, flown);
  EXPECT_FALSE(w().resource<menu::Backdrop>().handover.has_value());
}

TEST_F(Handover, AnotherFolderIsReadFromDisk) {
  start(other);
  ASSERT_EQ(state(), AppState::Playing);
  EXPECT_EQ(w().resource<Course>().folder, other);
  EXPECT_FALSE(w().resource<menu::Backdrop>().handover.has_value());
  EXPECT_FALSE(w().resource<menu::Backdrop>().current.has_value());
}

}  // namespace
}  // namespace quorvane::app
