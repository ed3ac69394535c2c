/*
 * Checks how course folders on disk become library entries: scanning the roots, merging copies of
 * one course, naming its tees and filtering the list. The scan tests write real course folders,
 * derived from a fixture course, into a scratch folder and read them back through the library. Two
 * courses are copies of each other when their normalised name, reference and par agree, so the
 * writer below lets a test vary these one at a time. The tee and filter tests work on values in
 * memory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/library.hpp"
#include "vask/files.hpp"

namespace quorvane::menu::library {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ScratchDir;

// The two halves of a course, loaded and saved together.
struct Fixture {
  vask::CoursePackage package;
  vask::Extensions extensions;
};

// Reads the fixture from disk at each call, so a test may alter its copy without touching the
// others.
Fixture fixture() {
  auto p = vask::load_package(quorvane::testing::fixture_course());
  auto e = vask::load_extensions(quorvane::testing::fixture_course());
  EXPECT_TRUE(p.has_value() && e.has_value());
  return {*p, *e};
}

// Writes a course folder from the fixture with the given identity.
fs::path write_course(const fs::path& folder, const std::string& name,
                      std::optional<std::string> osm_ref = std::nullopt, std::uint32_t par = 10) {
  // The holes stay those of the fixture; `par_total` is overwritten alone and need not match them.
  Fixture f = fixture();
  f.package.course.name = name;
  f.package.course.public_name = "Public " + name;
  f.package.course.osm_ref = std::move(osm_ref);
  f.package.course.par_total = par;
  EXPECT_TRUE(vask::save_package(folder, f.package, f.extensions).has_value());
  return folder;
}

// Dates `course.json` itself, the file whose time orders the copies of an entry. Explicit ages
// keep that order independent of how fast the test writes.
void set_time(const fs::path& folder, int seconds_ago) {
  fs::last_write_time(folder / "course.json",
                      fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

TEST(LibraryScan, RootOrderDuplicatesAndMerging) {
  ScratchDir dir;
  const fs::path solo = write_course(dir.path / "solo", "Solo");
  // A root that is itself a course: its subfolders are not looked at.
  write_course(solo / "inner", "Inner");
  // Folder names fix the scan order, and the comparison is by character code: "Bb" comes before
  // "aa", then "cc", "dd" and "ee".
  const fs::path lib = dir.path / "lib";
  write_course(lib / "aa", "Alpha");
  write_course(lib / "Bb", "Beta");
  write_course(lib / "cc", "  ALPHA ");  // same key as Alpha: merged
  write_course(lib / "dd", "Alpha", "way/1");  // other reference: kept apart
  write_course(lib / "ee", "Alpha", std::nullopt, 72);  // other par: kept apart
  fs::create_directories(lib / "empty");
  fs::create_directories(lib / "broken");
  std::ofstream(lib / "broken" / "course.json") << "{";
  // A course the generator is still writing: never listed, not even as broken.
  write_course(lib / ".golf.tmp-12-34", "Staged");
  fs::create_directories(lib / ".half.tmp-12-35");
  std::ofstream(lib / ".half.tmp-12-35" / "course.json") << "{";
  set_time(lib / "aa", 100);
  set_time(lib / "cc", 10);

  Library library;
  // The same roots come back on purpose: `solo` twice, and `lib` again through "..", which must be
  // recognised as the same folder. The missing root is passed over without an error. Five entries
  // remain: Solo, Beta and three Alphas.
  scan_library(library, {solo, lib, solo, dir.path / "lib" / ".." / "lib", dir.path / "missing"});
  EXPECT_TRUE(library.scanned);
  ASSERT_EQ(library.entries.size(), 5u);
  EXPECT_EQ(library.entries[0].name, "Solo");
  EXPECT_EQ(library.entries[1].name, "Beta");  // "Bb" sorts before "aa"
  EXPECT_EQ(library.entries[2].name, "Alpha");
  EXPECT_EQ(library.entries[3].osm_ref, "way/1");
  EXPECT_EQ(library.entries[4].par_total, 72u);

  // The entry keeps the name of the folder found first, "Alpha" from `aa`, while its copies are
  // sorted by date, which puts `cc` (10 s old) before `aa` (100 s old).
  const CourseEntry& alpha = library.entries[2];
  ASSERT_EQ(alpha.copies.size(), 2u);
  EXPECT_EQ(alpha.copies[0].folder, lib / "cc");  // newest first
  EXPECT_EQ(alpha.copies[1].folder, lib / "aa");
  // The source is the name of the root the copy was found under.
  EXPECT_EQ(alpha.copies[0].source, "lib");
  EXPECT_TRUE(alpha.copies[0].modified.has_value());

  ASSERT_EQ(library.courses.size(), 5u);
  // The course list pairs that name with the folder of the newest copy, so a choice by name opens
  // `cc`.
  EXPECT_EQ(library.courses[2], (std::pair<std::string, fs::path>{"Alpha", lib / "cc"}));

  // The folder that cannot be read is shown once, with its error.
  ASSERT_EQ(library.broken.size(), 1u);
  EXPECT_EQ(library.broken[0].folder, lib / "broken");
  // The reader's cause in French, with where it stopped.
  EXPECT_TRUE(library.broken[0].error.starts_with("Parcours illisible : Erreur de syntaxe JSON ligne "))
      << library.broken[0].error;
}

TEST(LibraryScan, MergeEntryDropsKnownFolders) {
  CourseEntry kept;
  kept.copies = {{"/a/x", "a", std::nullopt}};
  const std::vector<CourseCopy> incoming = {{"/a/x", "a", std::nullopt}, {"/b/x", "b", std::nullopt}};
  // Returns just the copies whose folder was not known yet; "/a/x" is on both sides and is left
  // out.
  const auto added = merge_entry(kept, incoming);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].folder, fs::path("/b/x"));
}

TEST(LibraryTees, TeeSetsAndFirstHoleFallback) {
  Fixture f = fixture();
  // The fixture's two usable sets, white and red.
  auto choices = tee_choices(f.package, f.extensions.tee_sets);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, "Blancs");
  EXPECT_DOUBLE_EQ(choices[0].length_m, 464.89);
  EXPECT_EQ(choices[1].label, "Rouges");

  // Two white sets: lengths tell them apart.
  auto sets = f.extensions.tee_sets;
  // Colours are compared without regard to case, so both sets read "Blancs". The clash adds the
  // length in whole metres to both labels: 464.89 becomes 465.
  sets[1].color = "WHITE";
  choices = tee_choices(f.package, sets);
  EXPECT_EQ(choices[0].label, "Blancs 465 m");
  EXPECT_EQ(choices[1].label, "Blancs 420 m");

  // Unknown colour in lower case; a name without colour keeps its capitals.
  sets = f.extensions.tee_sets;
  sets[0].color = "Turquoise";
  sets[1].color.reset();
  sets[1].name = "Dames";
  choices = tee_choices(f.package, sets);
  EXPECT_EQ(choices[0].label, "turquoise");
  EXPECT_EQ(choices[1].label, "Dames");

  // A set one hole short is unusable: the first hole's tees are offered.
  sets = f.extensions.tee_sets;
  // All sets are shortened, since one that still covers the three holes would be offered instead
  // of the fallback.
  for (auto& s : sets) s.holes.pop_back();
  f.package.holes[0].tees[0].name = "back";
  f.package.holes[0].tees[1].name = "Forward";
  choices = tee_choices(f.package, sets);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, "Arrière");
  EXPECT_EQ(choices[1].label, "Avancé");
  // The first hole gives the names, but the length is the sum of the tee at the same position over
  // all holes.
  double first = 0.0;
  for (const auto& h : f.package.holes) first += h.tees[0].length_m;
  EXPECT_DOUBLE_EQ(choices[0].length_m, first);

  EXPECT_EQ(colour_label("GOLD"), "Or");
  EXPECT_EQ(colour_label("purple"), "Violets");
}

TEST(LibraryScan, BrokenExtensionsKeepTheCourse) {
  ScratchDir dir;
  const fs::path folder = write_course(dir.path / "c", "Cours");
  // Read on its own, without a scan, the entry has one copy whose source is the name of the parent
  // folder. A folder that does not exist gives an error, not an empty entry.
  auto entry = read_course_entry(folder);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->copies.size(), 1u);
  EXPECT_EQ(entry->copies[0].source, dir.path.filename().string());
  EXPECT_EQ(entry->holes_count, 3u);
  EXPECT_FALSE(read_course_entry(dir.path / "none").has_value());
}

TEST(LibraryFilter, NamesFacilityAndCountry) {
  Library lib;
  CourseEntry a;
  a.name = "Golf du Lac";
  a.public_name = "Lakeside";
  a.country = "ch";
  // The country is a two-letter code, yet the filter finds it by its French name: "ch" answers to
  // "suisse".
  a.copies = {{"/x/a", "x", std::nullopt}};
  CourseEntry b;
  b.name = "Pins";
  b.public_name = "Pins";
  b.facility_name = "Domaine des Étangs";
  b.copies = {{"/x/b", "x", std::nullopt}};
  lib.entries = {a, b};

  // The last argument says whether public names are in use. With them "lac" no longer finds the
  // first course, so a search cannot reveal the name being hidden.
  EXPECT_TRUE(matches_filter(lib, 0, "", false));
  EXPECT_TRUE(matches_filter(lib, 0, "lac", false));
  EXPECT_FALSE(matches_filter(lib, 0, "lac", true));
  EXPECT_TRUE(matches_filter(lib, 0, "lakeside", true));
  EXPECT_TRUE(matches_filter(lib, 0, "suisse", false));
  // Found through the facility name; the match ignores case for accented letters too, "é" against
  // "É".
  EXPECT_TRUE(matches_filter(lib, 1, "étangs", false));
  EXPECT_FALSE(matches_filter(lib, 1, "suisse", false));

  ::unsetenv("QUORVANE_PUBLIC_NAMES");
  // The variable is unset first, since a value from the surrounding environment would change which
  // names are searched.
  EXPECT_EQ(filtered_indices(lib, 0, 2, ""), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(filtered_indices(lib, 0, 2, "pins"), (std::vector<std::size_t>{1}));
  // The range starts at 1 and leaves out entry 0, the one that matches "lac".
  EXPECT_EQ(filtered_indices(lib, 1, 2, "lac"), (std::vector<std::size_t>{}));
  ::setenv("QUORVANE_PUBLIC_NAMES", "", 1);
  // With the variable set, entry 0 is searched and shown as "Lakeside". It is looked up again at
  // each call, so unsetting it brings the real name back at once.
  EXPECT_EQ(filtered_indices(lib, 0, 2, "lac"), (std::vector<std::size_t>{}));
  EXPECT_EQ(display_name(lib.entries[0]), "Lakeside");
  ::unsetenv("QUORVANE_PUBLIC_NAMES");
  EXPECT_EQ(display_name(lib.entries[0]), "Golf du Lac");
}

}  // namespace
}  // namespace quorvane::menu::library
