/*
 * Checks course listing and previews on real files in scratch folders, and naming and tee sums on
 * structs built in memory. The file tests build their folders first, call the reader, then compare
 * whole entries or pixel data, and the scratch folder is deleted when its ScratchDir goes out of
 * scope. The naming test also changes a process-wide environment variable, so its steps depend on
 * their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "quorvane/course/summary.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::ScratchDir;

// Edits the JSON as raw text, so it works only while the fixture spells the name entry exactly as
// in `key`, spacing included.
void rename_course(const fs::path& folder, const std::string& name) {
  std::ifstream in(folder / "course.json", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string key = "\"name\": \"Golf des Trois Chênes\"";
  const auto at = text.find(key);
  // A fatal assertion returns from this helper only; the calling test carries on with the file
  // unchanged.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, key.size(), "\"name\": \"" + name + "\"");
  // The temporary stream is closed at the end of the statement, so the new text is on disk before
  // a caller reads it.
  std::ofstream(folder / "course.json", std::ios::binary) << text;
}

TEST(CourseListing, UniqueNamesAcrossRoots) {
  ScratchDir dir;
  const fs::path solo = copy_fixture(dir.path, "solo");
  rename_course(solo, "Seul");
  const fs::path library = dir.path / "library";
  fs::create_directories(library);
  // Copied as b then a, while the expected entries list a first: creation order must not decide
  // the result.
  copy_fixture(library, "b");
  copy_fixture(library, "a");
  fs::create_directories(library / "empty");
  copy_fixture(library, "broken");
  // Opening the stream truncates the copied file, leaving a folder that has a course.json which
  // does not parse.
  std::ofstream(library / "broken" / "course.json") << "{";
  std::ofstream(library / "notes.txt") << "x";

  // One root is itself a course and is given twice, one holds courses, one does not exist. Only
  // three entries may come out.
  const std::vector<fs::path> roots{solo, solo, library, dir.path / "missing"};
  const auto entries = course::read_course_info(roots);
  const std::string n = "Golf des Trois Chênes";
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (course::CourseEntry{"Seul", solo}));
  // Both library copies carry the same name, so the folder name is appended; "Seul" is unique and
  // stays bare.
  EXPECT_EQ(entries[1], (course::CourseEntry{n + " (a)", library / "a"}));
  EXPECT_EQ(entries[2], (course::CourseEntry{n + " (b)", library / "b"}));
  EXPECT_EQ(course::entry_names(entries), (std::vector<std::string>{"Seul", n + " (a)", n + " (b)"}));

  EXPECT_TRUE(course::course_json_path(solo));
  EXPECT_FALSE(course::course_json_path(library / "empty"));
  EXPECT_EQ(course::list_subfolders(dir.path / "missing").size(), 0u);
}

TEST(CoursePreview, SizesAndDecoding) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(course::preview_size(3200, 1800, 1600), (Size{1600, 900}));
  // Scaling by 0.48 gives a height of 159.84, cut to 159; the width then follows from that height,
  // 159 * 1000 / 333 = 477.5, cut to 477.
  EXPECT_EQ(course::preview_size(1000, 333, 480), (Size{477, 159}));
  // An image already within the limit is not enlarged.
  EXPECT_EQ(course::preview_size(400, 300, 480), (Size{400, 300}));

  ScratchDir dir;
  EXPECT_FALSE(course::read_preview(dir.path, 480).has_value());
  // A grey 40 x 20 preview: RGBA, opaque, shrunk to 16 x 8 keeping a uniform colour.
  testing::write_png(dir.path / "preview.png", 40, 20, 1, 8, std::vector<std::uint16_t>(800, 90));
  const auto small = course::read_preview(dir.path, 16);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->width, 16u);
  EXPECT_EQ(small->height, 8u);
  // Fatal, because the loop below reads the alpha at k + 3.
  ASSERT_EQ(small->pixels.size(), 16u * 8u * 4u);
  for (std::size_t k = 0; k < small->pixels.size(); k += 4) {
    EXPECT_EQ(small->pixels[k], 90);
    EXPECT_EQ(small->pixels[k + 3], 255);
  }
  const auto same = course::read_preview(dir.path, 480);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->width, 40u);
  std::ofstream(dir.path / "preview.png") << "broken";
  EXPECT_FALSE(course::read_preview(dir.path, 480).has_value());
}

TEST(CourseNames, DisplayCountryAndTeeLabels) {
  vask::CourseInfo info;
  info.name = "Golf des Trois Chênes";
  info.public_name = "Trois Chênes";
  EXPECT_EQ(course::display_name(info, false), info.name);
  EXPECT_EQ(course::display_name(info, true), info.public_name);
  ::unsetenv(course::public_names_switch);
  EXPECT_EQ(course::display_name(info), info.name);
  ::setenv(course::public_names_switch, "", 1);
  // The one-argument form follows the environment, so this check must stay between the setenv and
  // the unsetenv.
  EXPECT_EQ(course::display_name(info), info.public_name);
  ::unsetenv(course::public_names_switch);

  EXPECT_EQ(course::country_name(info), std::nullopt);
  // Codes match in either case, and an unknown code comes back in capitals.
  const std::pair<const char*, const char*> countries[] = {
      {"fr", "France"}, {"uk", "Royaume-Uni"}, {"GB", "Royaume-Uni"}, {"us", "États-Unis"},
      {"za", "Afrique du Sud"}, {"xx", "XX"}, {"fra", "FRA"}, {"", ""}};
  for (const auto& [code, name] : countries) {
    info.country = code;
    EXPECT_EQ(course::country_name(info), std::string(name)) << code;
  }

  EXPECT_EQ(course::tee_name_label("Back"), "Arrière");
  EXPECT_EQ(course::tee_name_label("BACK"), "Arrière");
  EXPECT_EQ(course::tee_name_label("forward"), "Avancé");
  EXPECT_EQ(course::tee_name_label("Front"), "Avancé");
  EXPECT_EQ(course::tee_name_label("middle"), "Milieu");
  EXPECT_EQ(course::tee_name_label("Championship"), "Championnat");
  EXPECT_EQ(course::tee_name_label("Blue"), "Blue");
}

TEST(CourseNames, TeeSetLengthsSumEachHolesTee) {
  vask::CoursePackage package;
  // Names tees by position, so a hole may have at most three lengths.
  auto hole = [](std::vector<double> lengths) {
    vask::Hole h;
    const char* names[] = {"back", "middle", "front"};
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      h.tees.push_back(vask::Tee{names[k], {}, lengths[k]});
    }
    return h;
  };
  package.holes = {hole({300, 280}), hole({400, 380, 350}), hole({150}), hole({})};
  // The first sum is 300 + 400 + 150 = 850. The third hole's single tee counts in both sums, and
  // the hole without tees adds nothing.
  const auto choices = course::tee_set_lengths(package, 0, 2);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0], (course::TeeChoice{"Arrière", 850.0}));
  EXPECT_EQ(choices[1], (course::TeeChoice{"Milieu", 280.0 + 380.0 + 150.0}));
  EXPECT_TRUE(course::tee_set_lengths(package, 0, 0).empty());
}

}  // namespace
}  // namespace quorvane
