// HOME pointed at a fresh temporary folder (APPDATA unset) for one test, so
// the data folder is HOME/.config/quorvane; the environment and the working
// folder are put back afterwards. Also small whole-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::testing {

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save("HOME", home_);
    save("APPDATA", appdata_);
    cwd_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() /
            ("quorvane-home-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("APPDATA");
  }
  void TearDown() override {
    restore("HOME", home_);
    restore("APPDATA", appdata_);
    std::filesystem::current_path(cwd_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path data_dir() const { return root_ / ".config" / "quorvane"; }

  std::filesystem::path root_;

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) ::setenv(name, slot->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> home_, appdata_;
  std::filesystem::path cwd_;
};

// A fresh empty folder under the system's temporary folder, removed with its
// content at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("quorvane-test-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// While alive, this thread touches files as an ordinary user: folder and
// file permissions then apply even when the tests run as root (the
// filesystem user switch drops root's override of them).
struct AsOrdinaryUser {
  bool switched = false;
  AsOrdinaryUser() {
    if (::geteuid() == 0) {
      ::setfsuid(65534);
      switched = ::setfsuid(static_cast<uid_t>(-1)) == 65534;
    }
  }
  ~AsOrdinaryUser() {
    if (switched) ::setfsuid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
};

// Whether a folder taken out of writing (mode 0555) really refuses a new
// file here; false when the permissions are not enforced at all.
inline bool read_only_folders_hold(const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  ::chmod(scratch.c_str(), 0555);
  bool refused = false;
  {
    const AsOrdinaryUser user;
    const std::filesystem::path probe = scratch / "probe";
    std::FILE* f = std::fopen(probe.c_str(), "w");
    refused = f == nullptr;
    if (f) std::fclose(f);
  }
  ::chmod(scratch.c_str(), 0755);
  std::filesystem::remove_all(scratch);
  return refused;
}

}  // namespace quorvane::testing
