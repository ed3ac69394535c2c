/*
 * Checks the problem texts that validation returns for a package and its extensions, including
 * their order. Each case starts from the valid sample package, breaks a few fields and lists the
 * messages it expects. Fields that depend on the broken ones are adjusted too, so that no
 * unrelated message appears. Further tests cover files missing on disk, points outside the terrain
 * and paths that leave the course folder.
 */
#include "vask/validate.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "vask/tests/sample_package.hpp"

namespace vask {
namespace {

using testing::sample_package;
using Texts = std::vector<std::string>;

TEST(ValidatePackage, SamplePasses) {
  EXPECT_EQ(validate_package(sample_package(), std::nullopt), Texts{});
  EXPECT_EQ(validate_extensions(sample_package(), Extensions{}), Texts{});
}

// One row of the table: a label for failure output, a change applied to a fresh sample, and the
// full list of texts it must cause. An empty list means that the change is allowed.
struct Broken {
  const char* what;
  std::function<void(CoursePackage&)> apply;
  Texts expected;
};

// Whole lists are compared, so an extra, missing or reordered message fails the row.
TEST(ValidatePackage, ProblemTextsInOrder) {
  const std::vector<Broken> cases = {
      {"format", [](CoursePackage& p) { p.format = "course"; },
       {"format attendu « vask », trouvé « course »"}},
      {"version", [](CoursePackage& p) { p.format_version = "0.3.0"; },
       {"version de format inconnue « 0.3.0 »"}},
      {"old version passes", [](CoursePackage& p) { p.format_version = "0.1.0"; }, {}},
      {"empty grid",
       [](CoursePackage& p) {
         // With no cell size the rectangle shrinks to the single point (0, 100). The top height of
         // 80 also falls below min_z, which is 90, and leaves the water at 99.5 too high.
         p.terrain.cell_size = 0.0;
         p.terrain.max_z = 80.0;
       },
       // The rectangle collapses, so every hole also has points outside it.
       {"grille de terrain vide ou pas de grille invalide", "terrain.max_z < terrain.min_z",
        "trou 1 : point hors de l'emprise du terrain", "trou 2 : point hors de l'emprise du terrain",
        "obstacle 1 : niveau d'eau 99.5 hors du relief",
        "obstacle 1 : zone de dégagement hors de l'emprise"}},
      {"no holes",
       [](CoursePackage& p) {
         p.holes.clear();
         // The sum over no holes is 0, so only the missing holes are reported.
         p.course.par_total = 0;
       },
       {"aucun trou"}},
      {"numbering",
       [](CoursePackage& p) {
         // Numbers become 1, 3, 4 where 1, 2, 3 is expected. The handicaps stay distinct and the
         // total is 3 + 4 + 4 = 11, which keeps the other checks quiet.
         p.holes.push_back(testing::sample_hole(4, 4, 50));
         p.holes[1].number = 3;
         p.holes[1].handicap = 3;
         p.course.par_total = 11;
       },
       {"trou 3 : numérotation non séquentielle (position 2)",
        "trou 4 : numérotation non séquentielle (position 3)"}},
      {"par",
       [](CoursePackage& p) {
         // 7 is refused, while 6 on the other hole is the highest par allowed.
         p.holes[1].par = 7;
         p.holes[0].par = 6;
         p.course.par_total = 13;
       },
       {"trou 2 : par 7 hors de 3..=6"}},
      {"tees and green",
       [](CoursePackage& p) {
         p.holes[0].tees.clear();
         p.holes[0].green.polygon.resize(2);
         // Keeps the first and last day, so the messages must take the day from the pin and not
         // from its position in the list.
         p.holes[0].pins = {p.holes[0].pins[0], p.holes[0].pins[3]};
       },
       {"trou 1 : aucun départ", "trou 1 : polygone de green invalide",
        "trou 1 : drapeau Thursday hors du green", "trou 1 : drapeau Sunday hors du green"}},
      {"pin and hazard id",
       [](CoursePackage& p) {
         // x = 500 is also outside the terrain, yet only the green is mentioned: pins take no part
         // in the terrain check.
         p.holes[1].pins[1].position.x = 500.0;
         p.holes[1].hazards = {9, 1};
       },
       {"trou 2 : drapeau Friday hors du green", "trou 2 : obstacle 9 inexistant"}},
      {"points outside, once per hole",
       [](CoursePackage& p) {
         // Two points of the same hole are outside, but one message is expected.
         p.holes[1].path[0].x = -1.0;
         p.holes[1].tees[1].position.y = 101.0;
         p.holes[0].tees[0].position.x = 200.0;  // exactly on the east edge
       },
       {"trou 2 : point hors de l'emprise du terrain"}},
      {"water level",
       [](CoursePackage& p) {
         // The highest terrain is 110 and a margin of 1 is allowed, so 111 passes and 111.5 does
         // not.
         p.hazards[0].water_level = 111.0;  // max_z + 1 passes
         Hazard h = p.hazards[0];
         h.id = 4;
         h.water_level = 111.5;
         p.hazards.push_back(h);
         h.id = 5;
         // Comparisons with NaN are false, so the check has to be phrased so that NaN is reported
         // and not let through.
         h.water_level = std::numeric_limits<double>::quiet_NaN();
         h.drop_zone = Point3{-5.0, 0.0, 0.0};
         p.hazards.push_back(h);
       },
       {"obstacle 4 : niveau d'eau 111.5 hors du relief",
        "obstacle 5 : niveau d'eau NaN hors du relief",
        "obstacle 5 : zone de dégagement hors de l'emprise"}},
      {"whole water level",
       [](CoursePackage& p) { p.hazards[0].water_level = 301.0; },
       {"obstacle 1 : niveau d'eau 301 hors du relief"}},
      {"handicap repeats",
       [](CoursePackage& p) {
         // Three more holes of par 4 bring the total to 7 + 12 = 19. The handicaps end up as 1, 2,
         // 2, 3 and none.
         for (std::uint32_t i = 3; i <= 5; ++i) p.holes.push_back(testing::sample_hole(i, 4, 50));
         const std::uint32_t hcp[] = {1, 2, 2, 3, 3};
         for (std::size_t i = 0; i < 5; ++i) p.holes[i].handicap = hcp[i];
         p.holes[4].handicap = std::nullopt;  // left out of the comparison
         p.holes[3].handicap = 3;
         p.course.par_total = 19;
       },
       {"index de handicap en double"}},
      {"par total", [](CoursePackage& p) { p.course.par_total = 12; },
       {"par total 12 ≠ somme des pars 7"}},
      {"inside the out-of-bounds line",
       [](CoursePackage& p) {
         p.out_of_bounds = OutOfBounds{{{0, 0}, {200, 0}, {200, 100}, {0, 100}}, Provenance::Osm, {}, {}};
       },
       {}},
      {"tees and pins out of bounds, after every other check",
       [](CoursePackage& p) {
         // The wrong total is there to show that its message comes before the out-of-bounds ones.
         p.course.par_total = 12;
         // The playing area stops at x = 15: the red tees and all pins are out.
         p.out_of_bounds = OutOfBounds{{{0, 0}, {15, 0}, {15, 100}, {0, 100}}, Provenance::Osm, {}, {}};
         // With one pin left on hole 2, only Thursday is reported there. The white tees at x = 10
         // remain in play.
         p.holes[1].pins.resize(1);
       },
       {"par total 12 ≠ somme des pars 7", "trou 1 : départ « rouge » hors limites",
        "trou 1 : drapeau Thursday hors limites", "trou 1 : drapeau Friday hors limites",
        "trou 1 : drapeau Saturday hors limites", "trou 1 : drapeau Sunday hors limites",
        "trou 2 : départ « rouge » hors limites", "trou 2 : drapeau Thursday hors limites"}},
      {"an exclusion zone over a tee; a degenerate playing area bounds nothing",
       [](CoursePackage& p) {
         // The first exclusion covers the white tee of hole 2 at (10, 70). The second has only two
         // points and encloses nothing, so it adds no message.
         p.out_of_bounds = OutOfBounds{{{0, 0}, {200, 0}, {200, 100}, {0, 100}}, Provenance::Osm,
                                       {{{5, 65}, {15, 65}, {15, 75}, {5, 75}}, {{0, 0}, {1, 1}}}, {}};
         p.holes[1].tees.resize(1);
       },
       {"trou 2 : départ « blanc » hors limites"}},
      {"no playing area",
       [](CoursePackage& p) { p.out_of_bounds = OutOfBounds{{{0, 0}, {1, 1}}, Provenance::Osm, {}, {}}; },
       {}},
      {"unsafe paths",
       [](CoursePackage& p) {
         // No folder is given to the validator, so these paths are judged by their text alone,
         // without looking for files.
         p.terrain.heightmap = "/etc/height.png";
         p.terrain.ortho = "../autre/ortho.jpg";
         p.vegetation = "arbres/../vegetation.json";  // stays inside
       },
       {"chemin hors du dossier du parcours : /etc/height.png",
        "chemin hors du dossier du parcours : ../autre/ortho.jpg"}},
  };
  for (const Broken& c : cases) {
    // A fresh sample for each row keeps one change from leaking into the next.
    CoursePackage p = sample_package();
    c.apply(p);
    EXPECT_EQ(validate_package(p, std::nullopt), c.expected) << c.what;
  }
}

// When a folder is passed, the files the package names must exist in it.
TEST(ValidatePackage, MissingFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "vask_validate_files";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "terrain");
  // Only the height map exists at first, so the surface map, the ortho image and the vegetation
  // are reported, in that order.
  std::ofstream(dir / "terrain/height.png") << "x";
  CoursePackage p = sample_package();
  p.terrain.ortho = "terrain/ortho.jpg";
  p.vegetation = "vegetation.json";
  EXPECT_EQ(validate_package(p, dir),
            (Texts{"fichier manquant : terrain/surface.png", "fichier manquant : terrain/ortho.jpg",
                   "fichier manquant : vegetation.json"}));
  std::ofstream(dir / "terrain/surface.png") << "x";
  // An optional path that is not set asks for no file, so the package becomes valid once the
  // surface map exists.
  p.terrain.ortho.reset();
  p.vegetation.reset();
  EXPECT_EQ(validate_package(p, dir), Texts{});
  std::filesystem::remove_all(dir);
}

TEST(ValidateExtensions, ProblemTextsInOrder) {
  const CoursePackage p = sample_package();
  Extensions e;
  // A tee set holds one tee index per hole. Hole 2 has tees 0 and 1, so index 2 is absent; the
  // second set covers only one of the two holes.
  e.tee_sets = {TeeSet{"Blancs", std::nullopt, {0, 2}, 290.0},
                TeeSet{"Court", std::nullopt, {1}, 140.0}};
  HoleExtensions h0;
  h0.green_back = Point3{500.0, 0.0, 0.0};
  // One entry for the two tees of hole 1 is a mismatch, whereas the empty list of h1 is accepted.
  h0.tees = {TeeExtensions{"white"}};
  HoleExtensions h1;  // empty lists raise nothing
  // The third entry has no matching hole. It changes the count, but its point at x = -10 is not
  // reported.
  e.holes = {h0, h1, HoleExtensions{{Point3{-10, 0, 0}}, {}, {}, {}}};
  EXPECT_EQ(validate_extensions(p, e),
            (Texts{"jeu de départs « Blancs » : départ 2 absent du trou 2",
                   "jeu de départs « Court » : 1 trous au lieu de 2",
                   "extensions : 3 trous au lieu de 2",
                   "trou 1 : point d'intérêt hors de l'emprise",
                   "trou 1 : 1 extensions de départ pour 2 départs"}));
}

TEST(ValidateExtensions, PointsOfInterest) {
  const CoursePackage p = sample_package();
  HoleExtensions h;
  EXPECT_FALSE(any_point_outside_terrain(h, p.terrain));
  // The edges count as inside: the terrain ends at x = 200 and y = 100. The next point, at 200.1,
  // is just beyond.
  h.layups = {{10, 10, 0}, {200, 100, 0}};  // corner of the rectangle
  EXPECT_FALSE(any_point_outside_terrain(h, p.terrain));
  h.layups.push_back({200.1, 10, 0});
  EXPECT_TRUE(any_point_outside_terrain(h, p.terrain));
}

TEST(ValidatePaths, Containment) {
  // A path may climb as long as it never rises above its start: a/b/../../c goes through depths 1,
  // 2, 1, 0 and 1.
  for (const char* ok : {"terrain/height.png", "a/../b", "./x", "vegetation.json", "a/b/../../c"}) {
    EXPECT_TRUE(is_contained_path(ok)) << ok;
  }
  // Backslashes count as separators and a drive letter as absolute, whatever the platform. In the
  // last path the depth goes 1, 0, -1.
  for (const char* bad : {"/abs", "\\\\server\\x", "C:\\x", "..", "../x", "a/../../x", "a\\..\\..\\x"}) {
    EXPECT_FALSE(is_contained_path(bad)) << bad;
  }
}

}  // namespace
}  // namespace vask
