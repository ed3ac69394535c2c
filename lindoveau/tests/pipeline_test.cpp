/*
 * Tests the course build from the bottom up: small text, rank and grid helpers with worked values,
 * then one folder written from hand-made grids and read back, then whole runs of build_course
 * against a local GolfServer that answers from fixtures. The whole runs capture stderr, because
 * the progress lines are part of what is checked, and each works in its own TempDir. A
 * GolfServer's flags can be changed between two runs in the same test, so later steps there depend
 * on the options and flags left by earlier ones.
 */
#include "lindoveau/pipeline.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "lindoveau/assemble.hpp"
#include "lindoveau/build_folder.hpp"
#include "lindoveau/build_folder_codecs.hpp"
#include "lindoveau/catalogue.hpp"
#include "lindoveau/preview.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "lindoveau/tests/temp_dir.hpp"
#include "vask/files.hpp"
#include "vask/validate.hpp"

namespace lindoveau::build {
namespace {

using namespace std::chrono_literals;

// A slug keeps lower-case ASCII letters and digits, turns accented letters such as â or ú into
// their base letter, and joins the pieces with single hyphens. Ñ and ß have no replacement and are
// dropped like punctuation, so "Ñandú" becomes "andu".
TEST(Pipeline, CourseSlug) {
  EXPECT_EQ(course_slug("Golf de l'Île d'Or-Parcours Rouge"), "golf-de-l-ile-d-or-parcours-rouge");
  EXPECT_EQ(course_slug("Château Ñandú"), "chateau-andu");
  // Leading and trailing separators are trimmed, and a run of them inside the text gives one
  // hyphen.
  EXPECT_EQ(course_slug("  --Golf de Saint-Cloud-parcours reconstitué 2!!"),
            "golf-de-saint-cloud-parcours-reconstitue-2");
  // A text with nothing usable gives an empty slug, which course_folder_name must then replace.
  EXPECT_EQ(course_slug("Ñ ß"), "");
  // The slug is cut at 80 characters after the ends are trimmed. Here 79 letters, a hyphen and "b"
  // make 81, so the "b" goes and the hyphen stays at the end.
  const std::string long_text = std::string(79, 'a') + " b";
  EXPECT_EQ(course_slug(long_text), std::string(79, 'a') + "-");
  const osm::OsmRef ref{osm::OsmKind::Way, 123456};
  // With no name that yields a slug, the folder takes the kind and number of the OSM object, so it
  // is never nameless.
  EXPECT_EQ(course_folder_name("ß", {}, ref, std::nullopt), "way-123456");
  // The main name slugs to nothing, so the French name stands in for it, and the course name is
  // added after.
  EXPECT_EQ(course_folder_name("ß", {{"name:fr", "Golf Français"}, {"int_name", "ß"}}, ref, "Rouge"),
            "golf-francais-rouge");
  EXPECT_EQ(course_folder_name("Golf de Saint-Cloud", {}, ref, "parcours reconstitué 2"),
            "golf-de-saint-cloud-parcours-reconstitue-2");
}

// Times are UTC with whole seconds, and step lines carry the elapsed seconds with one decimal,
// right-aligned on five characters.
TEST(Pipeline, TimestampAndStepLine) {
  EXPECT_EQ(utc_timestamp_at(0), "1970-01-01T00:00:00Z");
  // A time before the epoch is held at the epoch.
  EXPECT_EQ(utc_timestamp_at(-5), "1970-01-01T00:00:00Z");
  // The last second of a leap day; one more second would be the first of March.
  EXPECT_EQ(utc_timestamp_at(1835481599), "2028-02-29T23:59:59Z");
  // The year 2000 is divisible by 400, so it keeps its leap day although it ends a century.
  EXPECT_EQ(utc_timestamp_at(951782400), "2000-02-29T00:00:00Z");
  EXPECT_TRUE(std::regex_match(utc_timestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(step_line(40ms, "a"), "[  0.0 s] a");
  // 125.36 s rounds to 125.4 and fills the five characters, so no space follows the bracket. From
  // 1000 s on, the field simply grows.
  EXPECT_EQ(step_line(125360ms, "b"), "[125.4 s] b");
  EXPECT_EQ(step_line(12300ms, "orthophoto…"), "[ 12.3 s] orthophoto…");
  EXPECT_EQ(step_line(1234500ms, "c"), "[1234.5 s] c");
}

// A course is chosen by rank, counted from 1, or by name; the answer is an index counted from 0.
TEST(Pipeline, CourseChoice) {
  EXPECT_EQ(parse_rank("2"), 2u);
  // One leading plus sign is accepted, but a minus sign, a lone sign or trailing letters make the
  // text no rank at all.
  EXPECT_EQ(parse_rank("+2"), 2u);
  EXPECT_FALSE(parse_rank("-2"));
  EXPECT_FALSE(parse_rank("+"));
  EXPECT_FALSE(parse_rank(""));
  EXPECT_FALSE(parse_rank("2a"));
  // The largest 64-bit value still parses; one more is refused instead of wrapping round to 0.
  EXPECT_EQ(parse_rank("18446744073709551615"), 18446744073709551615ull);
  EXPECT_FALSE(parse_rank("18446744073709551616"));

  std::vector<courses::OsmCourse> list(3);
  list[0].name = "Sud";
  list[1].name = std::nullopt;
  list[2].name = "NORD";
  // Without a choice the first course is taken.
  EXPECT_EQ(pick_osm_course(list, std::nullopt), 0u);
  EXPECT_EQ(pick_osm_course(list, "2"), 1u);
  EXPECT_EQ(pick_osm_course(list, "+2"), 1u);
  EXPECT_FALSE(pick_osm_course(list, "0"));
  EXPECT_FALSE(pick_osm_course(list, "4"));
  // Names are compared without case or accents, so "Nörd" finds "NORD". The unnamed course before
  // it has to be passed over.
  EXPECT_EQ(pick_osm_course(list, "Nörd"), 2u);
  EXPECT_EQ(pick_osm_course(list, ""), 0u);
  // Not a rank, and no course bears that name, so nothing is picked.
  EXPECT_FALSE(pick_osm_course(list, "-2"));

  std::vector<std::vector<features::OsmHole>> rebuilt(2);
  rebuilt[1].resize(9);
  // The hole count is the size of each list, so a course with no holes is still listed, and the
  // rank shown is the one to type.
  EXPECT_EQ(reconstructed_labels(rebuilt),
            (std::vector<std::string>{"1 : parcours reconstitué 1 (0 trous)", "2 : parcours reconstitué 2 (9 trous)"}));
}

TEST(Pipeline, GridsAndScales) {
  EXPECT_EQ(default_cell_size(fetch::Provider::Ign), 0.5);
  EXPECT_EQ(default_cell_size(fetch::Provider::Usgs), 1.0);
  EXPECT_EQ(default_cell_size(fetch::Provider::Copernicus), 1.0);
  // The corner is moved outward to a multiple of the cell: -10.3 becomes -10.5 and 7.2 becomes
  // 7.5. The sizes are then rounded up from there: 30.6 m / 0.5 gives 62 columns, and 12.5 m / 0.5
  // gives 25 rows.
  const auto g = extent_grid({-10.3, -5.0, 20.1, 7.2}, 0.5);
  EXPECT_EQ(g.min_x, -10.5);
  EXPECT_EQ(g.max_y, 7.5);
  EXPECT_EQ(g.width, 62u);
  EXPECT_EQ(g.height, 25u);
  // An extent with no width still gets one cell.
  EXPECT_EQ(extent_grid({0, 0, 0, 0}, 1.0).width, 1u);
  // The scale is the cell size over the image's metres per pixel, rounded, and at least 1: here
  // 0.25 would round to 0.
  EXPECT_EQ(ortho_scale(0.25, 1.0), 1u);
  EXPECT_EQ(ortho_scale(0.5, 0.25), 2u);
  EXPECT_EQ(ortho_scale(1.0, 0.4), 3u);  // 2.5 rounds away from zero
  EXPECT_TRUE(missing_ortho_notice(fetch::Provider::Copernicus)->starts_with("pas d'orthophoto mondiale"));
  EXPECT_FALSE(missing_ortho_notice(fetch::Provider::Ign));
}

// Each value is put back to a good one before the next is spoilt, so each message can only come
// from the option under test.
TEST(Pipeline, OptionChecks) {
  BuildOptions o;
  EXPECT_TRUE(check_options(o).has_value());
  o.cell_size = 0.0;
  EXPECT_EQ(check_options(o).error().message, "taille de cellule invalide : 0");
  o.cell_size = 0.5;
  o.margin_m = NAN;
  EXPECT_EQ(check_options(o).error().message, "marge invalide : NaN");
  o.margin_m = 80.0;
  o.ortho_m_per_px = -1.0;
  EXPECT_FALSE(check_options(o).has_value());
  // The image resolution is not checked when no orthophoto is asked for, so the same -1 now
  // passes.
  o.with_ortho = false;
  EXPECT_TRUE(check_options(o).has_value());
}

TEST(Pipeline, ReliefCoverage) {
  // 50 cells, so 20 missing ones are the most that can be accepted.
  const raster::GridSpec spec{10, 5, 1.0, 0.0, 0.0};
  EXPECT_TRUE(relief_accepted(20, spec));  // exactly 40 %
  EXPECT_FALSE(relief_accepted(21, spec));
  raster::FloatGrid g{{1.0f, NAN, INFINITY, -INFINITY}, {2, 2, 1.0, 0.0, 0.0}};
  // Both infinities count as missing, just like NaN.
  EXPECT_EQ(missing_cells(g), 3u);
}

// Writes a 3 × 2 course with neither orthophoto nor mesh, then reads back the package, the
// attribution and both images.
TEST(Pipeline, FolderFilesAndValidationLines) {
  TempDir tmp;
  raster::FloatGrid relief{{10.0f, 20.0f, 30.0f, 40.0f, 12.5f, 15.0f}, {3, 2, 1.0, 0.0, 2.0}};
  raster::ByteGrid surface{{0, 1, 2, 3, 4, 11}, relief.spec};
  const std::optional<Orthophoto> no_ortho;
  const std::vector<vask::TreeInstance> trees{{{0.5, 0.5, 10.0}, 12.0, 2.72, "tree", vask::Provenance::Procedural}};
  const bounds::CourseBounds oob;
  const std::vector<std::string> notes{"une remarque"};
  auto package = holeless_package(relief, oob, notes);  // no hole: the package does not validate
  const FolderContent content{relief, surface, no_ortho, trees, {}, {}, oob, {}, notes, 10.0, false, 700};
  // Neither "a" nor "b" exists yet: the writer has to make the parent folders too.
  const auto dir = tmp.path() / "a" / "b";
  ::testing::internal::CaptureStderr();
  const auto result = write_course_folder(dir, package, content, Clock::now());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result.has_value()) << result.error().full_text();
  EXPECT_EQ(err.find("paquet écrit dans"), std::string::npos);  // the build says it once the folder is in place
  EXPECT_FALSE(std::filesystem::exists(dir / "terrain.glb"));
  EXPECT_FALSE(std::filesystem::exists(dir / "terrain/ortho.jpg"));
  EXPECT_EQ(result->tree_count, 1u);
  ASSERT_FALSE(result->problems.empty());
  // Loading and validating are separate steps, so a package with validation problems still loads.
  const auto loaded = vask::load_package(dir);
  ASSERT_TRUE(loaded.has_value());
  const auto& w = loaded->quality.warnings;
  ASSERT_GE(w.size(), result->problems.size());
  // Validation problems are added after the warnings already there, in their own order, so they
  // are compared from the end of the list.
  for (std::size_t i = 0; i < result->problems.size(); ++i) {
    EXPECT_EQ(w[w.size() - result->problems.size() + i], "validation : " + result->problems[i]);
  }
  // The attribution carries the notes but not the validation problems.
  const std::string attribution = read_file(dir / "ATTRIBUTION.md");
  EXPECT_EQ(attribution.find("validation"), std::string::npos);
  EXPECT_NE(attribution.find("- une remarque\n"), std::string::npos);

  std::uint32_t width = 0, height = 0;
  const auto heights = read_grey_png(read_file(dir / "terrain/height.png"), width, height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  // Heights are stretched over 16 bits between the lowest (10 m) and the highest (40 m): 20 m
  // gives 10/30 × 65535 = 21845, and 15 m gives 10922.5, rounded to 10923.
  EXPECT_EQ(heights, (std::vector<std::uint32_t>{0, 21845, 43690, 65535, 5461, 10923}));
  const auto codes = read_grey_png(read_file(dir / "terrain/surface.png"), width, height);
  // Surface codes are stored as they are, without stretching, because their values are looked up
  // and not measured.
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 11}));
}

// An image wider than the limit is shrunk with its proportions kept: 30 × 4096 / 5000 = 24.576,
// cut to 24 rows. A smaller one is never enlarged.
TEST(Pipeline, JpegScaling) {
  fetch::OrthoImage big{std::vector<std::uint8_t>(5000 * 30 * 3, 90), 5000, 30};
  const auto jpeg = encode_jpeg(big, 4096);
  ASSERT_TRUE(jpeg.has_value());
  const auto decoded = fetch::decode_image_rgb(*jpeg);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 4096u);
  EXPECT_EQ(decoded->height, 24u);
  fetch::OrthoImage small{std::vector<std::uint8_t>(40 * 30 * 3, 90), 40, 30};
  const auto same = fetch::decode_image_rgb(*encode_jpeg(small, 4096));
  EXPECT_EQ(same->width, 40u);
  EXPECT_EQ(same->height, 30u);
}

// A final newline adds no empty line, so the last element is the last message printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The pattern has to cover the whole line, time prefix included; a partial match does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, re); });
}

// A full build with the services answering: checks the files, the reloaded package, the
// vegetation, the attribution and the progress lines.
TEST(Pipeline, BuildsAFolderFromFixtures) {
  GolfServer golf{read_fixture("golf_two_courses.json")};
  TempDir tmp;
  const auto client = test_client();
  ::testing::internal::CaptureStderr();
  const auto out = build_course(client, test_options(tmp.path() / "courses"), golf.endpoints());
  const auto lines = lines_of(::testing::internal::GetCapturedStderr());
  ASSERT_TRUE(out.has_value()) << out.error().full_text();

  EXPECT_EQ(out->dir, tmp.path() / "courses" / "golf-du-lac-championnat");
  for (const char* f : {"course.json", "terrain/height.png", "terrain/surface.png", "terrain/ortho.jpg",
                        "vegetation.json", "terrain.glb", "preview.png", "ATTRIBUTION.md"}) {
    EXPECT_TRUE(std::filesystem::exists(out->dir / f)) << f;
  }
  const auto height_png = read_file(out->dir / "terrain/height.png");
  // In a PNG the 8-byte signature, the length and type of the first chunk, and the width and
  // height take 24 bytes, so the bit depth is at offset 24 and the colour type at 25.
  EXPECT_EQ(static_cast<int>(height_png[24]), 16);  // bit depth
  EXPECT_EQ(static_cast<int>(height_png[25]), 0);   // grey
  const auto surface_png = read_file(out->dir / "terrain/surface.png");
  EXPECT_EQ(static_cast<int>(surface_png[24]), 8);
  // A binary glTF file starts with these four letters.
  EXPECT_EQ(read_file(out->dir / "terrain.glb").substr(0, 4), "glTF");

  const auto loaded = vask::load_package(out->dir);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(vask::validate_package(*loaded, out->dir).empty());
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(out->problems.empty()) << out->problems.front();
  const auto& p = *loaded;
  EXPECT_EQ(p.course.name, "Golf du Lac — Championnat");
  EXPECT_EQ(p.course.facility_name, "Golf du Lac");
  EXPECT_EQ(p.course.osm_ref, "way/1000");
  EXPECT_EQ(p.course.holes_count, 18u);
  EXPECT_EQ(p.course.country, "FR");
  EXPECT_EQ(p.terrain.cell_size, 4.0);
  EXPECT_EQ(p.terrain.ortho, "terrain/ortho.jpg");
  EXPECT_EQ(p.terrain.mesh, "terrain.glb");
  EXPECT_EQ(p.holes.size(), 18u);
  // The warnings returned to the caller are the same as those on disk, in the same order.
  EXPECT_EQ(p.quality.warnings, out->package.quality.warnings);
  const auto& w = p.quality.warnings;
  EXPECT_NE(std::find(w.begin(), w.end(), "positions de drapeau estimées (sauf drapeaux OSM)"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), "paramètres physiques des surfaces non calibrés"), w.end());
  EXPECT_TRUE(std::none_of(w.begin(), w.end(), [](const std::string& s) { return s.starts_with("pas de lidar"); }));
  EXPECT_TRUE(std::any_of(w.begin(), w.end(),
                          [](const std::string& s) { return s.ends_with("comblée(s) par interpolation"); }));

  const auto vegetation = vask::load_vegetation(out->dir / "vegetation.json");
  ASSERT_TRUE(vegetation.has_value());
  EXPECT_EQ(vegetation->instances.size(), out->tree_count);
  EXPECT_EQ(read_file(out->dir / "ATTRIBUTION.md"), write_attribution(out->package, {}));
  // The list holds the chosen course as well as the other one, each with its hole count.
  EXPECT_EQ(out->others, (std::vector<std::string>{"Championnat (18 trous)", "Les Étangs (9 trous)"}));

  // These patterns want a space after the bracket, which step_line gives only below 100 s.
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] golf OSM way/1000)"));
  EXPECT_TRUE(has_line(
      lines,
      R"(\[ +\d+\.\d s\] OSM : \d+ trous, \d+ greens, \d+ départs, \d+ fairways, \d+ bunkers, \d+ plans d'eau)"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] parcours « Championnat » : 18 trous)"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] grille \d+×\d+ au pas de 4 m \(\d+×\d+ m\))"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] relief lidar \(Ign\)…)"));
  EXPECT_TRUE(has_line(
      lines,
      R"(\[ +\d+\.\d s\] relief retouché : \d+ plan\(s\) d'eau aplani\(s\), \d+ cours d'eau, \d+ bunker\(s\) creusé\(s\))"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] végétation…)"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] \d+ arbres \(lidar MNH\))"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] orthophoto…)"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] 18 trous, par \d+)"));
  EXPECT_TRUE(has_line(
      lines,
      R"(\[ +\d+\.\d s\] hors-limites : emprise (OSM|affinée), \d+ limite\(s\) matérialisée\(s\), \d+ zone\(s\) exclue\(s\))"));
  EXPECT_TRUE(has_line(lines, R"(\[ +\d+\.\d s\] maillage : \d+ sommets, \d+ triangles)"));
  ASSERT_FALSE(lines.empty());
  // The time differs from run to run, so the line's own prefix, up to the space after the bracket,
  // is reused and only the message is compared. Plain text also spares escaping the path.
  EXPECT_EQ(lines.back(),
            lines.back().substr(0, lines.back().find(']') + 2) + "paquet écrit dans " + out->dir.string());
}

// Each step changes a few options or server flags and keeps the rest, so the order of the steps
// matters.
TEST(Pipeline, FailuresNameTheirCause) {
  GolfServer golf{read_fixture("golf_two_courses.json")};
  TempDir tmp;
  const auto client = test_client();
  auto options = test_options(tmp.path());
  // Ranks start at 1, so "0" finds nothing and the error lists what could have been asked for.
  options.course = "0";
  ::testing::internal::CaptureStderr();
  auto out = build_course(client, options, golf.endpoints());
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().full_text(),
            "parcours « 0 » introuvable ; disponibles : Championnat (18 trous), Les Étangs (9 trous)");

  // Forced reconstruction: ranks only, the reconstructed labels in the error.
  options.reconstruct_holes = true;
  options.course = "nord";
  out = build_course(client, options, golf.endpoints());
  ASSERT_FALSE(out.has_value());
  EXPECT_TRUE(std::regex_match(
      out.error().full_text(),
      std::regex(
          R"(parcours reconstitué « nord » introuvable \(rang 1 à \d+\) ; 1 : parcours reconstitué 1 \(\d+ trous\).*)")))
      << out.error().full_text();
  options.reconstruct_holes = false;

  // Part of a name is enough: "étangs" reaches "Les Étangs", so this run gets past the choice of
  // course and stops at the relief.
  options.course = "étangs";
  options.with_ortho = false;
  options.with_mesh = false;
  golf.relief_fails = true;
  out = build_course(client, options, golf.endpoints());
  // The capture began before the first run, so this text covers the three failed builds.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(out.has_value());
  EXPECT_TRUE(out.error().full_text().starts_with("aucune source de relief ne couvre ce golf : Ign : "))
      << out.error().full_text();
  // None of the three failures has left anything in the output root.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  EXPECT_NE(err.find("relief lidar (Ign)"), std::string::npos);

  // The output folder cannot be made: a file stands in its way.
  golf.relief_fails = false;
  // Back to the first course; the orthophoto and the mesh stay off from the step above.
  options.course = std::nullopt;
  options.out_root = tmp.path() / "fichier";
  { std::ofstream(options.out_root) << "x"; }
  ::testing::internal::CaptureStderr();
  out = build_course(client, options, golf.endpoints());
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(out.has_value());
  EXPECT_TRUE(out.error().full_text().starts_with("E/S : ")) << out.error().full_text();

  // The output root is still blocked by the file, so an error that names the object shows that the
  // golf is looked up before the folder is made.
  options.target = osm::OsmRef{osm::OsmKind::Way, 2000};  // a hole line, not the golf
  ::testing::internal::CaptureStderr();
  out = build_course(client, options, golf.endpoints());
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(out.has_value());
  EXPECT_NE(out.error().full_text().find("way/2000"), std::string::npos) << out.error().full_text();
}

}  // namespace
}  // namespace lindoveau::build
