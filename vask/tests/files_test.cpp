/*
 * Exercises loading and saving of a course folder with real files, using a fixture folder as the
 * source and a scratch folder for output. The main path loads the package, its extensions and its
 * vegetation, validates them, saves them elsewhere and compares the bytes. The other tests write
 * altered text into the scratch folder, or hand the writer values it has to refuse, and then check
 * the error kind, its text and what is left on disk. Results are tested for success before they
 * are dereferenced.
 */
#include "vask/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "vask/tests/sample_package.hpp"
#include "vask/validate.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

// QUORVANE_TEST_DATA has to be defined by the build as a path string. The tests only read from
// this folder; their output goes to dir_.
const fs::path fixture = fs::path(QUORVANE_TEST_DATA) / "trois-chenes";

// Binary mode keeps newlines untranslated, so comparisons are on exact bytes. A file that cannot
// be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Parents are created here because dir_ does not exist when a test starts. The temporary stream
// closes at the end of its statement, so the text is on disk before the next load.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class PackageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vask_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run left behind. The folder is not created again: LoadErrors
    // counts on its absence, and the save tests count on save_package to create it.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PackageFiles, FixtureLoadsValidatesAndSavesByteIdentical) {
  auto package = load_package(fixture);
  ASSERT_TRUE(package) << package.error().message();
  auto extensions = load_extensions(fixture);
  ASSERT_TRUE(extensions) << extensions.error().message();
  // The vegetation path is optional and relative to the package folder, so the package has to be
  // loaded first; the fixture names one.
  auto vegetation = load_vegetation(fixture / *package->vegetation);
  ASSERT_TRUE(vegetation) << vegetation.error().message();

  EXPECT_EQ(package->holes.size(), 3u);
  EXPECT_EQ(extensions->tee_sets.size(), 2u);
  ASSERT_TRUE(extensions->course.recommended);
  EXPECT_EQ(extensions->course.recommended->fairway_firmness, "firm");
  EXPECT_EQ(extensions->holes.size(), 3u);
  EXPECT_EQ(extensions->holes[1].layups.size(), 1u);
  EXPECT_EQ(extensions->holes[2].tees[1].color, "red");
  EXPECT_EQ(vegetation->instances.size(), 29u);

  // Validators return a list of problem texts, and an empty list means a valid package.
  EXPECT_EQ(validate_package(*package, fixture), std::vector<std::string>{});
  EXPECT_EQ(validate_extensions(*package, *extensions), std::vector<std::string>{});

  const fs::path out = dir_ / "a" / "b";  // parents are created
  ASSERT_TRUE(save_package(out, *package, *extensions));
  ASSERT_TRUE(save_vegetation(out / "vegetation.json", *vegetation));
  // Comparing bytes pins key order, number format and whitespace as well as the values.
  EXPECT_EQ(slurp(out / "course.json"), slurp(fixture / "course.json"));
  EXPECT_EQ(slurp(out / "vegetation.json"), slurp(fixture / "vegetation.json"));
  EXPECT_FALSE(fs::exists(out / "course.json.tmp"));
  EXPECT_FALSE(fs::exists(out / "vegetation.json.tmp"));
}

// The demo course and the fixture are two copies of the same files, so a change to one has to be
// made in the other.
TEST_F(PackageFiles, DemoCourseMatchesTheFixture) {
  const fs::path demo = fs::path(QUORVANE_SOURCE_DIR) / "assets/courses/trois-chenes";
  for (const char* name : {"course.json", "vegetation.json", "terrain/height.png", "terrain/surface.png"}) {
    EXPECT_EQ(slurp(demo / name), slurp(fixture / name)) << name;
  }
}

TEST_F(PackageFiles, SavedPackageReadsBack) {
  const CoursePackage package = testing::sample_package();
  Extensions ext;
  ext.tee_sets = {TeeSet{"Blancs", std::nullopt, {0, 0}, 290.5}};
  ext.course.recommended = Recommended{9.0, "firm", "medium", 250.0, Provenance::Manual};
  // Package and extensions share course.json: one save writes both, and each of the two loaders
  // reads its own part back.
  ASSERT_TRUE(save_package(dir_, package, ext));
  const std::string text = slurp(dir_ / "course.json");
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  // These two searches pin the two-space indent, null for an absent optional, and vegetation as
  // the last key.
  EXPECT_NE(text.find("\n  \"out_of_bounds\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"vegetation\": null\n}"), std::string::npos);

  auto back = load_package(dir_);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, package);
  auto ext_back = load_extensions(dir_);
  ASSERT_TRUE(ext_back);
  EXPECT_EQ(ext_back->tee_sets, ext.tee_sets);
  EXPECT_EQ(ext_back->course, ext.course);
  // One empty extension per hole and one colourless tee entry per tee.
  ASSERT_EQ(ext_back->holes.size(), 2u);
  EXPECT_EQ(ext_back->holes[0], (HoleExtensions{{}, {}, {}, {TeeExtensions{}, TeeExtensions{}}}));
}

TEST_F(PackageFiles, LoadErrors) {
  auto missing = load_package(dir_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, PackageError::Kind::Io);
  EXPECT_TRUE(missing.error().message().starts_with("E/S : "));
  // Error 2 is ENOENT on POSIX systems; here even the folder is absent.
  EXPECT_TRUE(missing.error().message().ends_with(" (os error 2)"));

  const std::string good = slurp(fixture / "course.json");
  // A UTF-8 byte order mark is not skipped: it counts as unexpected text at the first column.
  put(dir_ / "course.json", "\xEF\xBB\xBF" + good);
  auto bom = load_package(dir_);
  ASSERT_FALSE(bom);
  EXPECT_EQ(bom.error().message(), "JSON : expected value at line 1 column 1");

  // A complete document followed by more text must fail, in the extensions loader too. Only the
  // start of the message is compared, since the position depends on the fixture's length.
  put(dir_ / "course.json", good + "\n x");
  auto trailing = load_extensions(dir_);
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().kind, PackageError::Kind::Json);
  EXPECT_TRUE(trailing.error().text.starts_with("trailing characters at line "));

  // Column 0 means that no character was read.
  put(dir_ / "course.json", "");
  EXPECT_EQ(load_package(dir_).error().message(), "JSON : EOF while parsing a value at line 1 column 0");

  auto no_trees = load_vegetation(dir_ / "nothing.json");
  ASSERT_FALSE(no_trees);
  EXPECT_EQ(no_trees.error().kind, PackageError::Kind::Io);
}

// Each case swaps one path in a valid text, so only that path can cause the refusal. For example
// a/../../v.json goes down one level, back to the folder, then above it.
TEST_F(PackageFiles, PathsLeavingTheFolderAreRefused) {
  const std::string good = slurp(fixture / "course.json");
  const std::pair<const char*, const char*> cases[] = {
      {"\"terrain/height.png\"", "\"/etc/passwd\""},
      {"\"terrain/surface.png\"", "\"../../x.png\""},
      {"\"vegetation\": \"vegetation.json\"", "\"vegetation\": \"a/../../v.json\""},
      {"\"ortho\": null", "\"ortho\": \"C:\\\\ortho.jpg\""},
  };
  for (const auto& [from, to] : cases) {
    std::string text = good;
    // The searched text must occur in the fixture exactly as spelled; otherwise find gives npos
    // and replace throws.
    text.replace(text.find(from), std::string_view(from).size(), to);
    put(dir_ / "course.json", text);
    auto p = load_package(dir_);
    ASSERT_FALSE(p) << to;
    EXPECT_EQ(p.error().kind, PackageError::Kind::Json);
    EXPECT_TRUE(p.error().message().starts_with("JSON : chemin hors du dossier du parcours : "))
        << p.error().message();
  }
}

TEST_F(PackageFiles, SaveRefusalsWriteNothing) {
  const CoursePackage good = testing::sample_package();
  // A good save comes first, so that the end of the test can show the refused saves left its bytes
  // alone.
  ASSERT_TRUE(save_package(dir_, good, Extensions{}));
  const std::string before = slurp(dir_ / "course.json");
  const double nan = std::numeric_limits<double>::quiet_NaN();

  CoursePackage bad = good;
  bad.holes[1].tees[0].length_m = nan;
  auto r = save_package(dir_, bad, Extensions{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PackageError::Kind::Json);
  EXPECT_NE(r.error().text.find("`holes[1].tees[0].length_m`"), std::string::npos) << r.error().text;

  bad = good;
  // Points are written as arrays, so y of the second path point is named path[1][1].
  bad.holes[0].path[1].y = std::numeric_limits<double>::infinity();
  r = save_package(dir_, bad, Extensions{});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("`holes[0].path[1][1]`"), std::string::npos) << r.error().text;

  Extensions ext;
  ext.course.recommended = Recommended{nan, "firm", "firm", 0.0, Provenance::Manual};
  r = save_package(dir_, good, ext);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("`course.recommended.stimp`"), std::string::npos);

  // Starting from fresh extensions drops the NaN above, leaving the hole count as the only fault.
  ext = Extensions{};
  ext.holes.resize(3);
  r = save_package(dir_, good, ext);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "JSON : extensions : 3 trous au lieu de 2");

  // The hole count is right again, so the tee count is reached. The message says hole 2 for index
  // 1.
  ext.holes.resize(2);
  ext.holes[1].tees.resize(3);
  r = save_package(dir_, good, ext);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "JSON : trou 2 : 3 extensions de départ pour 2 départs");

  EXPECT_EQ(slurp(dir_ / "course.json"), before);
  EXPECT_FALSE(fs::exists(dir_ / "course.json.tmp"));

  VegetationFile trees{"vask-vegetation", "0.2.0", {TreeInstance{{1, 2, 3}, nan, 2.0, "tree", Provenance::Osm}}};
  auto v = save_vegetation(dir_ / "veg.json", trees);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().text.find("`instances[0].height`"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "veg.json"));
}

TEST_F(PackageFiles, SaveIntoAFileIsAnIoError) {
  // A regular file stands where the folder should be, so nothing can be created below it.
  put(dir_ / "plain", "x");
  auto r = save_package(dir_ / "plain", testing::sample_package(), Extensions{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PackageError::Kind::Io);
  EXPECT_TRUE(r.error().message().starts_with("E/S : "));
}

}  // namespace
}  // namespace vask
