// Course folders written beside their target and swapped in whole.
#include "lindoveau/build_staging.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "lindoveau/tests/temp_dir.hpp"

namespace lindoveau::build {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The id of a process that has ended.
pid_t gone_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(BuildStaging, StagedBesideTheTargetAndLeftoversOfEndedBuildsCleared) {
  TempDir tmp;
  const fs::path target = tmp.path() / "courses" / "golf";
  const fs::path ended = tmp.path() / "courses" / (".golf.tmp-" + std::to_string(gone_process()) + "-1");
  const fs::path running = tmp.path() / "courses" / (".golf.tmp-" + std::to_string(::getpid()) + "-1");
  put(ended / "course.json", "{}");
  put(running / "course.json", "{}");
  const auto staged = stage_folder(target);
  ASSERT_TRUE(staged.has_value()) << staged.error().full_text();
  EXPECT_EQ(staged->parent_path(), target.parent_path());
  EXPECT_TRUE(staged->filename().string().starts_with(".golf.tmp-" + std::to_string(::getpid()) + "-"));
  EXPECT_TRUE(fs::is_empty(*staged));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running));  // a build still running keeps its folder
}

TEST(BuildStaging, CommitPutsTheWholeFolderInPlace) {
  TempDir tmp;
  const fs::path target = tmp.path() / "golf";
  auto staged = stage_folder(target);
  ASSERT_TRUE(staged.has_value());
  put(*staged / "course.json", "nouveau");
  ASSERT_TRUE(commit_folder(*staged, target).has_value());
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"golf"});

  // Over an older course: nothing of it is left, not even its extra files.
  put(target / "terrain.glb", "ancien maillage");
  staged = stage_folder(target);
  ASSERT_TRUE(staged.has_value());
  put(*staged / "course.json", "reconstruit");
  ASSERT_TRUE(commit_folder(*staged, target).has_value());
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"golf"});
  EXPECT_EQ(names(target), std::vector<std::string>{"course.json"});

  // A file standing at the target is not replaced; the staged folder goes.
  const fs::path file = tmp.path() / "fichier";
  put(file, "x");
  staged = stage_folder(file);
  ASSERT_TRUE(staged.has_value());
  const auto refused = commit_folder(*staged, file);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().full_text().starts_with("E/S : ")) << refused.error().full_text();
  discard_folder(*staged);
  EXPECT_EQ(names(tmp.path()), (std::vector<std::string>{"fichier", "golf"}));
}

}  // namespace
}  // namespace lindoveau::build
