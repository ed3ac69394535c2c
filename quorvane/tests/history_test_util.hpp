// Shared pieces of the round history tests: HOME pointed at a fresh
// temporary folder, file helpers and a small saved round.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

#include "quorvane/history_records.hpp"

namespace quorvane::testing {

// A file that can't be opened reads as an empty string, exactly like an empty file, so a test that
// cares about the difference has to check existence itself.
inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parent folders are made first because ofstream creates only the file. Existing content is
// replaced, not appended to.
inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// HOME at a fresh temporary folder (APPDATA unset) for one test; the data
// folder is then HOME/.config/quorvane.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save("HOME", home_);
    save("APPDATA", appdata_);
    // Process id plus test name keeps tests running in parallel processes out of each other's
    // folders. Files left by an earlier run with the same id are cleared below.
    root_ = std::filesystem::temp_directory_path() /
            ("quorvane-history-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("APPDATA");
  }
  void TearDown() override {
    restore("HOME", home_);
    restore("APPDATA", appdata_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path data_dir() const { return root_ / ".config" / "quorvane"; }

  std::filesystem::path root_;

 private:
  // The slot stays empty when the variable is unset, which lets restore() tell "unset" from "set
  // to an empty string".
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) ::setenv(name, slot->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> home_, appdata_;
};

// The putt flag follows from the club: "PT" gives true, another name false. Both end points sit at
// the origin, so the shot covers no distance.
inline ShotLog shot_log(std::uint64_t hole, std::uint64_t player, std::string club, Lie before,
                        std::optional<Lie> after, bool holed = false, std::uint32_t penalty = 0) {
  ShotLog s;
  s.hole = hole;
  s.player = player;
  s.club = std::move(club);
  s.lie_before = before;
  s.lie_after = after;
  s.putt = s.club == "PT";
  s.holed = holed;
  s.penalty = penalty;
  s.from = HistoryPoint{0.0, 0.0, 0.0};
  s.to = HistoryPoint{0.0, 0.0, 0.0};
  return s;
}

}  // namespace quorvane::testing
