// The course folder's safety: a rebuild that fails part-way leaves the old
// course whole and nothing half-written beside it; the same data give the
// same bytes; no height that is not a number reaches a course file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "lindoveau/assemble.hpp"
#include "lindoveau/build_folder.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "lindoveau/tests/temp_dir.hpp"

namespace lindoveau::build {
namespace {

namespace fs = std::filesystem;

// Every file under the folder (relative path → bytes), and every folder.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    out[rel] = e.is_regular_file() ? read_file(e.path()) : std::string("<dossier>");
  }
  return out;
}

// The same files with the same bytes; differences are named, not dumped.
void expect_same_files(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                       const std::string& what) {
  std::vector<std::string> differing;
  for (const auto& [path, bytes] : a) {
    const auto it = b.find(path);
    if (it == b.end() || it->second != bytes) differing.push_back(path);
  }
  for (const auto& [path, bytes] : b) {
    if (!a.contains(path)) differing.push_back(path);
  }
  EXPECT_TRUE(differing.empty()) << what << " : " << ::testing::PrintToString(differing);
}

BuildOptions small_build(const fs::path& out) {
  auto o = test_options(out);
  o.with_mesh = false;
  o.ortho_m_per_px = 4.0;
  o.generated_at = 1700000000;
  return o;
}

// Files larger than `bytes` cannot be written while it lives, as on a full disk.
struct FileSizeLimit {
  rlimit saved{};
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
  }
};

TEST(PipelineSafety, AFailedRebuildLeavesTheOldCourseWhole) {
  GolfServer golf{read_fixture("golf_points.json"), GolfServer::Relief::Gentle};
  TempDir tmp;
  const fs::path courses = tmp.path() / "courses";
  const auto first = quiet_build(golf, small_build(courses));
  ASSERT_TRUE(first.has_value()) << first.error().full_text();
  const auto before = snapshot(courses);
  ASSERT_TRUE(before.contains(fs::relative(first->dir / "course.json", courses).string()));

  // The services break mid-way: the relief has changed and come, the orthophoto does not.
  golf.relief = GolfServer::Relief::Sawtooth;
  golf.ortho_fails = true;
  auto again = quiet_build(golf, small_build(courses));
  ASSERT_FALSE(again.has_value());
  expect_same_files(snapshot(courses), before, "services en panne");

  // The disk fills mid-way: the images of the new relief fit, the trees do not.
  golf.ortho_fails = false;
  const auto sizes = quiet_build(golf, small_build(tmp.path() / "essai"));
  ASSERT_TRUE(sizes.has_value()) << sizes.error().full_text();
  std::uintmax_t images = 0;
  for (const char* f : {"terrain/height.png", "terrain/surface.png", "terrain/ortho.jpg"}) {
    images = std::max(images, fs::file_size(sizes->dir / f));
  }
  ASSERT_GT(fs::file_size(sizes->dir / "vegetation.json"), images);
  {
    const FileSizeLimit full(images);
    again = quiet_build(golf, small_build(courses));
  }
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().full_text().starts_with("E/S : ")) << again.error().full_text();
  expect_same_files(snapshot(courses), before, "disque plein");

  // Whole, the rebuild replaces the old course, leaving nothing beside it.
  const auto rebuilt = quiet_build(golf, small_build(courses));
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().full_text();
  expect_same_files(snapshot(courses), snapshot(tmp.path() / "essai"), "reconstruction");
}

// The golf's answer with its elements in the opposite order: the same data.
std::string reversed(const std::string& answer) {
  auto doc = json::parse(answer);
  EXPECT_TRUE(doc.has_value());
  auto& elements = doc->find("elements")->as_array();
  std::reverse(elements.begin(), elements.end());
  return json::write_compact(*doc);
}

TEST(PipelineSafety, TheSameDataGiveTheSameFolder) {
  for (const char* fixture : {"golf_points.json", "golf_two_courses.json", "golf_real_map.json"}) {
    const std::string answer = read_fixture(fixture);
    GolfServer golf{answer};
    GolfServer shuffled{reversed(answer)};
    // Without canopy heights the trees are the mapped ones, in map order.
    golf.canopy_fails = shuffled.canopy_fails = true;
    TempDir tmp;
    const auto a = quiet_build(golf, small_build(tmp.path() / "a"));
    const auto b = quiet_build(shuffled, small_build(tmp.path() / "b"));
    ASSERT_TRUE(a.has_value() && b.has_value()) << fixture;
    const auto files = snapshot(tmp.path() / "a");
    expect_same_files(files, snapshot(tmp.path() / "b"), fixture);
    EXPECT_GE(files.size(), 7u);
  }
}

TEST(PipelineSafety, AHeightThatIsNotANumberIsWrittenNowhere) {
  TempDir tmp;
  raster::FloatGrid relief{{10.0f, 20.0f, 30.0f, 40.0f, NAN, 15.0f}, {3, 2, 1.0, 0.0, 2.0}};
  raster::ByteGrid surface{{0, 1, 2, 3, 4, 11}, relief.spec};
  const std::optional<Orthophoto> no_ortho;
  const std::vector<vask::TreeInstance> trees;
  const bounds::CourseBounds oob;
  auto package = holeless_package(relief, oob);
  const FolderContent content{relief, surface, no_ortho, trees, {}, {}, oob, {}, {}, 10.0, true, 700};
  const auto result = write_course_folder(tmp.path() / "golf", package, content, Clock::now());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().full_text(),
            "valeur non finie pour `terrain/height.png` en colonne 1, rangée 1 : rien n'a été écrit");
  EXPECT_FALSE(fs::exists(tmp.path() / "golf"));
}

}  // namespace
}  // namespace lindoveau::build
