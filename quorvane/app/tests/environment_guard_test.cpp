// Every test of the game's test program starts with the environment and the
// working folder that the test before it found. Many tests point HOME at a
// folder of their own, or ask SDL for its off-screen video driver, and leave
// it so: run one per process (as CTest does) nothing shows, but a developer
// running the whole program had the headset tests, which need a real window,
// fail on the off-screen driver a scene test had asked for. The guard puts
// back whatever a test changed, after its own tear-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

extern char** environ;

namespace quorvane::testing {
namespace {

using Environment = std::map<std::string, std::string>;

Environment current_environment() {
  Environment out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const auto eq = text.find('=');
    if (eq != std::string::npos) out.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  return out;
}

void restore_environment(const Environment& saved) {
  for (const auto& [name, value] : current_environment())
    if (!saved.contains(name)) ::unsetenv(name.c_str());
  const Environment now = current_environment();
  for (const auto& [name, value] : saved) {
    const auto it = now.find(name);
    if (it == now.end() || it->second != value) ::setenv(name.c_str(), value.c_str(), 1);
  }
}

class EnvironmentGuard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    saved_ = current_environment();
    std::error_code ec;
    cwd_ = std::filesystem::current_path(ec);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    restore_environment(saved_);
    std::error_code ec;
    if (!cwd_.empty() && std::filesystem::current_path(ec) != cwd_) std::filesystem::current_path(cwd_, ec);
  }

 private:
  Environment saved_;
  std::filesystem::path cwd_;
};

[[maybe_unused]] const bool guard_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentGuard);
  return true;
}();

TEST(EnvironmentGuard, PutsBackWhatATestChangedAndItsWorkingFolder) {
  const Environment before = current_environment();
  const std::filesystem::path cwd = std::filesystem::current_path();
  ::setenv("QUORVANE_GUARD_CHANGED", "avant", 1);
  ::setenv("QUORVANE_GUARD_REMOVED", "là", 1);
  ::unsetenv("QUORVANE_GUARD_ADDED");
  const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();

  EnvironmentGuard guard;
  guard.OnTestStart(info);
  ::setenv("QUORVANE_GUARD_CHANGED", "après", 1);
  ::unsetenv("QUORVANE_GUARD_REMOVED");
  ::setenv("QUORVANE_GUARD_ADDED", "1", 1);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  guard.OnTestEnd(info);

  EXPECT_STREQ(std::getenv("QUORVANE_GUARD_CHANGED"), "avant");
  EXPECT_STREQ(std::getenv("QUORVANE_GUARD_REMOVED"), "là");
  EXPECT_EQ(std::getenv("QUORVANE_GUARD_ADDED"), nullptr);
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  restore_environment(before);
  EXPECT_EQ(current_environment(), before);
}

}  // namespace
}  // namespace quorvane::testing
