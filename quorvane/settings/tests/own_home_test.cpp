// Each run of the game's test program has a home of its own: HOME points at
// a fresh folder under the system's temporary folder for the whole run
// (APPDATA unset), removed at the end. No test reads or writes the settings,
// records, custom tests or caches of whoever runs them, and what one run
// leaves there cannot change the next. Tests that need an empty home of
// their own still take TempHomeTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "quorvane/settings/config.hpp"

namespace quorvane::settings {
namespace {

class OwnHome : public ::testing::Environment {
 public:
  void SetUp() override {
    // A death test's child, started again by the program, keeps the home
    // its parent gave it.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    owned_ = true;
    if (const char* v = std::getenv("HOME")) home_ = v;
    if (const char* v = std::getenv("APPDATA")) appdata_ = v;
    root_ = std::filesystem::temp_directory_path() / ("quorvane-tests-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("APPDATA");
  }
  void TearDown() override {
    if (!owned_) return;
    put_back("HOME", home_);
    put_back("APPDATA", appdata_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  static void put_back(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  bool owned_ = false;
  std::optional<std::string> home_, appdata_;
  std::filesystem::path root_;
};

[[maybe_unused]] const ::testing::Environment* const own_home = ::testing::AddGlobalTestEnvironment(new OwnHome);

TEST(OwnHome, TheDataFolderLiesInTheRunsOwnHome) {
  const std::filesystem::path run_home =
      std::filesystem::temp_directory_path() / ("quorvane-tests-home-" + std::to_string(::getpid()));
  ASSERT_NE(std::getenv("HOME"), nullptr);
  EXPECT_EQ(std::filesystem::path(std::getenv("HOME")), run_home);
  EXPECT_EQ(config_dir(), run_home / ".config" / "quorvane");
}

}  // namespace
}  // namespace quorvane::settings
