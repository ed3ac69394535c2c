/*
 * Checks how a course package folder becomes a Course, and how trees and holes are then served
 * from it. Most loading tests copy the fixture into a ScratchDir, alter the copy, call load_course
 * and compare the error's message, cause and shown text, or look at what was left empty. The
 * alteration must come before the load, except for the ortho image, which is looked up on request.
 * The tree index and hole tests build their input in memory with tree_at and hole_with, apart from
 * the last one, which uses the fixture again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "quorvane/course/course.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

using testing::copy_fixture;
using testing::fixture_course;
using testing::ScratchDir;
using testing::write_png;
namespace fs = std::filesystem;

// Binary mode matters because PNG bytes pass through here as well as JSON. A file that cannot be
// opened gives an empty string, not an error.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file or replaces its whole content. The temporary stream is closed at the end of the
// statement, so the bytes are written out before a following load_course opens the file.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Replaces the one occurrence of `from` in folder/course.json.
void edit_course_json(const fs::path& folder, const std::string& from, const std::string& to) {
  std::string text = read_text(folder / "course.json");
  const auto at = text.find(from);
  // A fatal assertion in a helper returns from the helper alone: the file stays unedited, the
  // failure is recorded and the calling test runs on.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  write_text(folder / "course.json", text);
}

TEST(CourseLoad, FixtureLoadsWithGridsTreesAndExtensions) {
  auto course = course::load_course(fixture_course());
  ASSERT_TRUE(course.has_value()) << course.error().detailed();
  EXPECT_EQ(course->width, 320u);
  EXPECT_EQ(course->height, 240u);
  EXPECT_EQ(course->cell_size, 1.0);
  // With 320 x 240 cells of 1 m, a west edge at -160 and a north edge at 120 centre the grid on
  // the origin.
  EXPECT_EQ(course->west, -160.0);
  EXPECT_EQ(course->north, 120.0);
  EXPECT_EQ(course->heights.size(), 320u * 240u);
  EXPECT_EQ(course->surface.size(), 320u * 240u);
  EXPECT_EQ(course->trees.size(), 29u);
  EXPECT_FALSE(course->tree_cells.empty());
  EXPECT_EQ(course->extensions.tee_sets.size(), 2u);
  EXPECT_EQ(course->stimp, 10.0);
  EXPECT_EQ(course->green_firmness, 1);
  EXPECT_EQ(course->fairway_firmness, 1);
  EXPECT_EQ(course->folder, fixture_course());
  for (const float h : course->heights) {
    // 100 and 112 are the heights that the lowest and highest samples map to, as the 8-bit case
    // further down shows, so a value outside them means wrong scaling.
    EXPECT_GE(h, 100.0f);
    EXPECT_LE(h, 112.0f);
  }
  // Heights of the fixture's relief agree with the package's own tee heights.
  const auto& tee = course->package.holes[0].tees[0].position;
  EXPECT_NEAR(course->height_at(tee.x, tee.y), tee.z, 0.3);
  EXPECT_EQ(course->ortho_path(), std::nullopt);
}

TEST(CourseLoad, MissingCourseJsonNamesThePath) {
  ScratchDir dir;
  auto course = course::load_course(dir.path);
  ASSERT_FALSE(course.has_value());
  EXPECT_EQ(course.error().message, "lecture de " + (dir.path / "course.json").string());
  ASSERT_TRUE(course.error().cause.has_value());
  // The message is the same for a missing and for a malformed course.json; the prefix of the
  // cause, "E/S : " or "JSON : ", tells the two apart.
  EXPECT_TRUE(course.error().cause->starts_with("E/S : ")) << *course.error().cause;
}

TEST(CourseLoad, BrokenJsonIsAReadingError) {
  ScratchDir dir;
  const fs::path folder = copy_fixture(dir.path);
  write_text(folder / "course.json", "{ \"format\": ");
  auto course = course::load_course(folder);
  ASSERT_FALSE(course.has_value());
  EXPECT_EQ(course.error().message, "lecture de " + (folder / "course.json").string());
  EXPECT_TRUE(course.error().cause->starts_with("JSON : ")) << *course.error().cause;
}

TEST(CourseLoad, InvalidGridIsRefusedBeforeAnyImage) {
  struct Case {
    std::string from, to, message;
  };
  // The message prints the values as parsed, in the order width, height, cell size, with no
  // trailing zeros: 1.0 appears as 1. A width of 1 is refused as well as a height of 0, so being
  // positive is not enough for a grid side.
  const Case cases[] = {
      {"\"width\": 320", "\"width\": 1", "grille de terrain invalide (1×240, pas 1)"},
      {"\"height\": 240", "\"height\": 0", "grille de terrain invalide (320×0, pas 1)"},
      {"\"cell_size\": 1.0", "\"cell_size\": 0.0", "grille de terrain invalide (320×240, pas 0)"},
      {"\"cell_size\": 1.0", "\"cell_size\": -2.5", "grille de terrain invalide (320×240, pas -2.5)"},
  };
  for (const Case& c : cases) {
    // Each case gets its own copy, so the edit of one case cannot reach the next.
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    edit_course_json(folder, c.from, c.to);
    // If the loader opened the image before checking the grid, the error would be about the
    // heightmap and the message comparison below would fail.
    fs::remove(folder / "terrain" / "height.png");  // never opened
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value()) << c.to;
    EXPECT_EQ(course.error().message, c.message);
    EXPECT_FALSE(course.error().cause.has_value());
  }
}

TEST(CourseLoad, HolesWithoutTeesOrNoHolesAreRefused) {
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    // Empty the tee list of the third hole (the last "tees" key of the file).
    std::string text = read_text(folder / "course.json");
    const auto holes3 = text.find("\"number\": 3");
    ASSERT_NE(holes3, std::string::npos);
    // Searching from the number of the third hole skips the tee lists of the holes written before
    // it.
    const auto tees = text.find("\"tees\": [", holes3);
    ASSERT_NE(tees, std::string::npos);
    // Find the matching bracket of the tee list.
    std::size_t depth = 0, end = tees + 8;
    for (; end < text.size(); ++end) {
      if (text[end] == '[') ++depth;
      if (text[end] == ']' && --depth == 0) break;
    }
    // The count includes the closing bracket: with end at offset 12, 13 characters are replaced.
    text.replace(tees, end + 1 - tees, "\"tees\": []");
    write_text(folder / "course.json", text);
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value());
    EXPECT_EQ(course.error().message, "le trou 3 n'a aucun départ");
  }
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    std::string text = read_text(folder / "course.json");
    const auto start = text.find("\"holes\": [\n    {");
    const auto stop = text.find("\"legal\"");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(stop, std::string::npos);
    // Everything from the "holes" key up to the "legal" key goes, including the comma between
    // them, so the replacement brings its own comma. Without it the test would meet a JSON error
    // instead of the empty hole list.
    text.replace(start, stop - start, "\"holes\": [],\n  ");
    write_text(folder / "course.json", text);
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value()) << "json edit";
    EXPECT_EQ(course.error().message, "le parcours ne contient aucun trou");
  }
}

TEST(CourseLoad, UnreadableImagesCarryTheCodecError) {
  struct Case {
    std::string name;
    // Receives the copied package folder and spoils it before the load.
    std::function<void(const fs::path&)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing height image", [](const fs::path& f) { fs::remove(f / "terrain" / "height.png"); },
       "heightmap illisible"},
      {"height image not a PNG",
       [](const fs::path& f) { write_text(f / "terrain" / "height.png", "pas une image"); },
       "heightmap illisible"},
      {"truncated height image",
       [](const fs::path& f) {
         const std::string bytes = read_text(f / "terrain" / "height.png");
         // The first half still begins like a PNG, unlike the plain text of the case above, so the
         // failure has to come from reading further into the file.
         write_text(f / "terrain" / "height.png", bytes.substr(0, bytes.size() / 2));
       },
       "heightmap illisible"},
      {"unknown extension",
       [](const fs::path& f) {
         fs::rename(f / "terrain" / "height.png", f / "terrain" / "height.tif");
         // The JSON has to follow the rename, or this would repeat the missing file case. The
         // bytes remain a good PNG, which leaves the extension as the reason for the failure.
         edit_course_json(f, "terrain/height.png", "terrain/height.tif");
       },
       "heightmap illisible"},
      {"missing surface image",
       [](const fs::path& f) { fs::remove(f / "terrain" / "surface.png"); },
       "carte des surfaces illisible"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    c.damage(folder);
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value()) << c.name;
    EXPECT_EQ(course.error().message, c.message) << c.name;
    EXPECT_TRUE(course.error().cause.has_value()) << c.name;
    // What the start failure shows: French, the codec's own words kept for
    // the log.
    const std::string shown = course.error().shown();
    // shown() rewords the heightmap message in French, while the surface message is already French
    // and is kept as it is. Both end in a colon and a space, with an explanation after it.
    EXPECT_TRUE(shown.starts_with(c.message == "heightmap illisible" ? "carte des hauteurs illisible: "
                                                                     : c.message + ": "))
        << shown;
    for (const char* english : {"heightmap", "Error", "error", "IDAT", "Not ", "Read", "CRC"}) {
      EXPECT_EQ(shown.find(english), std::string::npos) << c.name << " : « " << shown << " »";
    }
  }
}

TEST(CourseLoad, ImageSizesMustMatchTheGrid) {
  const std::string message = "dimensions de la heightmap ou des surfaces incohérentes avec course.json";
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    // One column too few, in a PNG that is otherwise well formed, so the size comparison is what
    // refuses it. The surface case below has one row too many.
    write_png(folder / "terrain" / "height.png", 319, 240, 1, 16, std::vector<std::uint16_t>(319 * 240, 0));
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value());
    EXPECT_EQ(course.error().message, message);
    // The internal message keeps the word heightmap; shown() replaces it for the player.
    EXPECT_EQ(course.error().shown(),
              "dimensions de la carte des hauteurs ou des surfaces incohérentes avec course.json");
  }
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    write_png(folder / "terrain" / "surface.png", 320, 241, 1, 8, std::vector<std::uint16_t>(320 * 241, 1));
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value());
    EXPECT_EQ(course.error().message, message);
  }
}

TEST(CourseLoad, OtherPixelFormatsAreConvertedToGrey) {
  // 8-bit grey heights: 0 and 255 reach min_z and max_z.
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    std::vector<std::uint16_t> samples(320 * 240, 128);
    samples[0] = 0;
    samples[1] = 255;
    write_png(folder / "terrain" / "height.png", 320, 240, 1, 8, samples);
    auto course = course::load_course(folder);
    ASSERT_TRUE(course.has_value()) << course.error().detailed();
    EXPECT_EQ(course->heights[0], 100.0f);
    EXPECT_EQ(course->heights[1], 112.0f);
    // An 8-bit sample is widened by 257, which takes 255 exactly to 65535. Here 128 becomes 32896,
    // about 0.502 of the range, giving a height near 106.02.
    EXPECT_NEAR(course->heights[2], 100.0 + 12.0 * 128.0 * 257.0 / 65535.0, 1e-4);
  }
  // Colour images with alpha (a wrong channel count for a grid) are taken
  // through the grey conversion instead of stopping the program.
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    // All channels are at full scale, so the grey value is white and the height max_z, however the
    // channels are weighted.
    std::vector<std::uint16_t> rgba(320 * 240 * 4, 65535);
    write_png(folder / "terrain" / "height.png", 320, 240, 4, 16, rgba);
    // Three equal channels give the same grey value, so surface code 2 must survive the conversion
    // exactly; a rounding slip would turn it into another surface.
    std::vector<std::uint16_t> rgb(320 * 240 * 3, 2);
    write_png(folder / "terrain" / "surface.png", 320, 240, 3, 8, rgb);
    auto course = course::load_course(folder);
    ASSERT_TRUE(course.has_value()) << course.error().detailed();
    EXPECT_EQ(course->heights[17], 112.0f);
    EXPECT_EQ(course->surface[17], 2);
  }
}

TEST(CourseLoad, MissingOrBrokenVegetationAndExtensionsAreSilentlyEmpty) {
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    fs::remove(folder / "vegetation.json");
    auto course = course::load_course(folder);
    ASSERT_TRUE(course.has_value());
    // The untouched fixture has 29 trees, so an empty list shows that the layer was dropped while
    // the course itself still loaded.
    EXPECT_TRUE(course->trees.empty());
    EXPECT_TRUE(course->tree_cells.empty());
  }
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    write_text(folder / "vegetation.json", "[1, 2");
    // A tee set of the wrong type breaks only the extension layer.
    edit_course_json(folder, "\"tee_sets\": [", "\"tee_sets\": 7, \"unused\": [");
    auto course = course::load_course(folder);
    ASSERT_TRUE(course.has_value()) << course.error().detailed();
    EXPECT_TRUE(course->trees.empty());
    EXPECT_TRUE(course->extensions.tee_sets.empty());
  }
}

TEST(CourseLoad, PathsLeavingThePackageAreRefused) {
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    edit_course_json(folder, "terrain/height.png", "../height.png");
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value());
    // This is the error of reading course.json, not the image error, so the path is refused before
    // the image is looked for.
    EXPECT_TRUE(course.error().message.starts_with("lecture de "));
  }
  {
    // A symbolic link inside the package that leads outside it.
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    // The image stays intact at the far end of the link. Only the place it leads to can explain
    // the refusal.
    fs::rename(folder / "terrain" / "height.png", dir.path / "height.png");
    fs::create_symlink(dir.path / "height.png", folder / "terrain" / "height.png");
    auto course = course::load_course(folder);
    ASSERT_FALSE(course.has_value());
    EXPECT_EQ(course.error().message, "heightmap illisible");
  }
  {
    ScratchDir dir;
    const fs::path folder = copy_fixture(dir.path);
    fs::create_directories(dir.path / "outside");
    fs::rename(folder / "vegetation.json", dir.path / "outside" / "vegetation.json");
    // Here the link is a parent directory, and the path in course.json contains no "..", so a
    // check of the text or of the last component alone would let it through. Vegetation is
    // optional, hence a successful load without trees.
    fs::create_directory_symlink(dir.path / "outside", folder / "trees");
    edit_course_json(folder, "\"vegetation\": \"vegetation.json\"",
                     "\"vegetation\": \"trees/vegetation.json\"");
    auto course = course::load_course(folder);
    ASSERT_TRUE(course.has_value());
    EXPECT_TRUE(course->trees.empty());
  }
}

TEST(CourseLoad, OrthoPathNeedsAnExistingFile) {
  ScratchDir dir;
  const fs::path folder = copy_fixture(dir.path);
  edit_course_json(folder, "\"ortho\": null", "\"ortho\": \"terrain/ortho.png\"");
  auto course = course::load_course(folder);
  ASSERT_TRUE(course.has_value());
  EXPECT_EQ(course->ortho_path(), std::nullopt);
  // The same loaded course now returns the path, so existence is tested at each call and not
  // stored at load time. The content is not decoded: a single letter is enough.
  write_text(folder / "terrain" / "ortho.png", "x");
  EXPECT_EQ(course->ortho_path(), folder / "terrain" / "ortho.png");
}

// --- tree index -------------------------------------------------------------

vask::TreeInstance tree_at(double x, double y, double crown, double height = 10.0) {
  vask::TreeInstance t;
  t.position = {x, y, 0.0};
  t.crown_radius = crown;
  t.height = height;
  return t;
}

TEST(CourseTreeIndex, CellsTouchedByTheCrownSquare) {
  // Cells are 10 m wide. The crown spans 14.8 to 15.2 and 24.8 to 25.2, which stays in column 1,
  // row 2.
  const TreeCells small = course::build_tree_cells({tree_at(15, 25, 0.2)});
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small.at(TreeCellKey{1, 2}), std::vector<std::uint32_t>{0});

  const TreeCells wide = course::build_tree_cells({tree_at(15, 25, 6.0), tree_at(12, 22, 0.5)});
  // A radius of 6 spans 9 to 21 and 19 to 31, so columns 0 to 2 and rows 1 to 3. The second tree
  // falls inside cell (1, 2), where the list keeps the input order.
  EXPECT_EQ(wide.size(), 9u);
  for (std::int64_t i = 0; i <= 2; ++i) {
    for (std::int64_t j = 1; j <= 3; ++j) EXPECT_TRUE(wide.contains(TreeCellKey{i, j}));
  }
  EXPECT_EQ(wide.at(TreeCellKey{1, 2}), (std::vector<std::uint32_t>{0, 1}));
  // Negative coordinates round down.
  const TreeCells west = course::build_tree_cells({tree_at(-0.1, -10.0, 0.0)});
  EXPECT_TRUE(west.contains(TreeCellKey{-1, -2}));
  EXPECT_TRUE(west.contains(TreeCellKey{-1, -1}));
}

TEST(CourseTreeIndex, CorruptTreesStayBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Converting NaN or a value beyond the integer range to a cell number is undefined in C++, and
  // an unbounded radius would fill cells without end.
  const TreeCells cells = course::build_tree_cells({
      tree_at(nan, 5.0, 2.0),   // left out
      tree_at(5.0, inf, 2.0),   // left out
      tree_at(5.0, 5.0, 1e300), // radius bounded
      tree_at(5.0, 5.0, inf),   // radius bounded
      tree_at(5.0, 5.0, nan),   // smallest crown
      tree_at(1e300, -1e300, 3.0),  // at the ends of the cell range
  });
  EXPECT_LT(cells.size(), 200u);
  // Trees keep their index in the input even when earlier ones are left out, so the lists can
  // still be used to look up the tree.
  EXPECT_EQ(cells.at(TreeCellKey{0, 0}), (std::vector<std::uint32_t>{2, 3, 4}));
  for (const auto& [key, list] : cells) {
    for (const std::uint32_t k : list) EXPECT_GE(k, 2u);
  }
}

// --- holes --------------------------------------------------------------------

vask::Hole hole_with(std::uint32_t number, std::vector<vask::Tee> tees, std::vector<vask::Pin> pins) {
  vask::Hole h;
  h.number = number;
  h.par = 4;
  h.tees = std::move(tees);
  h.pins = std::move(pins);
  h.green.centroid = {50.0, 60.0, 0.0};
  h.green.polygon = {{45, 55}, {55, 55}, {55, 65}};
  return h;
}

TEST(CourseHoles, TeeRankPinDayAndCentroid) {
  Course c = testing::flat_course(10, 10, 10.0, 0.0, 100.0, 2, 5.0f);
  const vask::Tee t1{"back", {10, 10, 99}, 300.0};
  const vask::Tee t2{"front", {20, 20, 99}, 250.0};
  c.package.holes = {
      hole_with(1, {t1, t2}, {vask::Pin{vask::PinDay::Thursday, {40, 41, 0}},
                              vask::Pin{vask::PinDay::Friday, {42, 43, 0}}}),
      hole_with(2, {t1}, {}),
  };
  c.package.holes[1].handicap = 7;
  // Rank 5 is past the end and falls back to the last tee. Sunday has no pin, so hole 1 takes its
  // first one, and hole 2, with no pins, takes the green's centroid. Heights come from the
  // terrain: 5, not the 99 stored in the tees.
  const auto holes = c.build_holes(5, vask::PinDay::Sunday);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0].tee, (ballflight::Point3{20, 20, 5}));
  EXPECT_EQ(holes[0].length, 250.0);
  EXPECT_EQ(holes[0].lengths, (std::vector<double>{300.0, 250.0}));
  EXPECT_EQ(holes[0].tees.size(), 2u);
  EXPECT_EQ(holes[0].pin, (ballflight::Point3{40, 41, 5}));
  EXPECT_EQ(holes[0].handicap, std::nullopt);
  EXPECT_EQ(holes[0].green.size(), 3u);
  EXPECT_EQ(holes[1].pin, (ballflight::Point3{50, 60, 5}));
  EXPECT_EQ(holes[1].handicap, 7u);

  EXPECT_EQ(c.build_holes(0, vask::PinDay::Friday)[0].pin, (ballflight::Point3{42, 43, 5}));
  EXPECT_EQ(c.build_holes(0, vask::PinDay::Friday)[0].tee, (ballflight::Point3{10, 10, 5}));
}

TEST(CourseHoles, ValidTeeSetsChooseTheTees) {
  Course c = testing::flat_course(10, 10, 10.0, 0.0, 100.0, 2);
  const vask::Tee a{"a", {10, 10, 0}, 100.0};
  const vask::Tee b{"b", {20, 20, 0}, 90.0};
  c.package.holes = {hole_with(1, {a, b}, {}), hole_with(2, {a, b}, {})};
  // A set needs one tee index per hole, each within that hole's list. Index 2 is out of range for
  // two tees, and a single index cannot serve two holes.
  c.extensions.tee_sets = {
      vask::TeeSet{"bad index", std::nullopt, {0, 2}, 0.0},
      vask::TeeSet{"too short", std::nullopt, {0}, 0.0},
      vask::TeeSet{"red", std::nullopt, {1, 0}, 0.0},
  };
  const auto valid = course::valid_tee_sets(c.extensions.tee_sets, c.package);
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_EQ(valid[0]->name, "red");
  // With a valid set, the rank counts sets instead of tees, and 3 falls back to the only one. Its
  // indices {1, 0} give hole 1 tee b at 90 and hole 2 tee a at 100.
  const auto holes = c.build_holes(3, vask::PinDay::Thursday);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0].tees.size(), 1u);
  EXPECT_EQ(holes[0].length, 90.0);
  EXPECT_EQ(holes[1].length, 100.0);

  // With no valid set every tee of the hole is offered.
  c.extensions.tee_sets.pop_back();
  EXPECT_EQ(c.build_holes(0, vask::PinDay::Thursday)[0].tees.size(), 2u);
}

TEST(CourseHoles, FixtureHolesTakeHeightsFromTheTerrain) {
  auto course = course::load_course(fixture_course());
  ASSERT_TRUE(course.has_value());
  const auto holes = course->build_holes(1, vask::PinDay::Saturday);
  ASSERT_EQ(holes.size(), 3u);
  for (std::size_t k = 0; k < holes.size(); ++k) {
    const auto& h = holes[k];
    EXPECT_EQ(h.number, k + 1);
    EXPECT_EQ(h.tees.size(), 2u);  // the two valid tee sets
    EXPECT_EQ(h.tee, h.tees[1]);
    // Exact equality holds because the height is asked again at the very same coordinates.
    EXPECT_EQ(h.tee[2], course->height_at(h.tee[0], h.tee[1]));
    EXPECT_EQ(h.pin[2], course->height_at(h.pin[0], h.pin[1]));
  }
}

}  // namespace
}  // namespace quorvane
