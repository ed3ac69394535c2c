// Builds of golfs mapped as real golfs are: holes named after places
// rather than numbered, a neighbouring golf area with its own loop of holes
// beside the outline, a dogleg whose tees sit side by side; a club drawn as
// several outlines whose courses reach far beyond the golf's map box (and
// whose further map downloads may fail), and long tee strips holding
// several tee boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/format.hpp"
#include "lindoveau/infer.hpp"
#include "lindoveau/osm_doc.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "vask/validate.hpp"

namespace lindoveau::build {
namespace {

// A build of a fixture map (the 18 holes of Havre-Vieux by default).
struct RealMapBuild : FixtureBuild {
  explicit RealMapBuild(std::optional<std::string> course = std::nullopt, std::int64_t golf_way = 1000,
                        const std::string& fixture = "golf_real_map.json")
      : FixtureBuild(read_fixture(fixture), golf_way, std::move(course)) {}
};

// Every tee and pin of every hole lies in the playing area; every tee's
// length is its playing length on the stored play line.
void expect_playable(const vask::CoursePackage& p) {
  ASSERT_TRUE(p.out_of_bounds.has_value());
  for (const auto& hole : p.holes) {
    std::vector<vask::Point2> path;
    for (const auto& q : hole.path) path.push_back({q.x, q.y});
    for (const auto& tee : hole.tees) {
      EXPECT_TRUE(vask::in_bounds(*p.out_of_bounds, tee.position.x, tee.position.y)) << "trou " << hole.number;
      EXPECT_NEAR(tee.length_m, infer::length_to_end({tee.position.x, tee.position.y}, path), 1.0)
          << "trou " << hole.number << " " << tee.name;
    }
    for (const auto& pin : hole.pins) {
      EXPECT_TRUE(vask::in_bounds(*p.out_of_bounds, pin.position.x, pin.position.y)) << "trou " << hole.number;
    }
  }
}

TEST(PipelineRealMap, TheEighteenHolesAreOneCourseChosenByDefault) {
  RealMapBuild build;
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const auto& p = build.out->package;
  EXPECT_EQ(p.course.name, "Golf de Havre-Vieux");
  ASSERT_EQ(p.holes.size(), 18u);
  EXPECT_EQ(p.holes[0].name, "Old Haven");
  EXPECT_EQ(p.holes[17].name, "La Maison");
  // The 18 holes carry no course name: they take the club's.
  EXPECT_EQ(build.out->others, (std::vector<std::string>{"Golf de Havre-Vieux (18 trous)", "Les Prés (9 trous)"}));
  EXPECT_TRUE(build.out->problems.empty()) << build.out->problems.front();
  expect_playable(p);

  // The dogleg: the back tee beside the white one plays from the stored line.
  const auto& dogleg = p.holes[11];
  ASSERT_EQ(dogleg.tees.size(), 3u);
  for (std::size_t i = 1; i < dogleg.tees.size(); ++i) EXPECT_GE(dogleg.tees[i - 1].length_m, dogleg.tees[i].length_m);
  EXPECT_EQ(dogleg.tees[2].name, "red");
}

TEST(PipelineRealMap, TheNeighbouringLoopIsItsOwnCourseWithItsOwnBounds) {
  RealMapBuild loop("Les Prés");
  ASSERT_TRUE(loop.out.has_value()) << loop.out.error().full_text();
  const auto& p = loop.out->package;
  EXPECT_EQ(p.course.name, "Golf de Havre-Vieux — Les Prés");
  ASSERT_EQ(p.holes.size(), 9u);
  EXPECT_EQ(p.holes[0].name, "Le Ruisseau");
  // Its greens lie beyond the golf's own map box: they were read all the same.
  for (const auto& hole : p.holes) EXPECT_EQ(hole.green.source, vask::Provenance::Osm) << "trou " << hole.number;
  EXPECT_TRUE(loop.out->problems.empty()) << loop.out->problems.front();
  expect_playable(p);
  // Its bounds are the neighbour's outline, 30 m south of the golf's.
  double top = -1e9;
  for (const auto& q : p.out_of_bounds->polygon) top = std::max(top, q.y);
  EXPECT_NEAR(top, -230.0 - 300.0, 0.5);

  // Designated itself, the neighbour lists its loop alone.
  RealMapBuild own(std::nullopt, 1100);
  ASSERT_TRUE(own.out.has_value()) << own.out.error().full_text();
  EXPECT_EQ(own.out->package.course.name, "Les Prés");
  EXPECT_EQ(own.out->package.holes.size(), 9u);
  EXPECT_TRUE(own.out->problems.empty()) << own.out->problems.front();
}

const vask::Hole& hole_numbered(const vask::CoursePackage& p, std::uint32_t n) {
  const auto it = std::find_if(p.holes.begin(), p.holes.end(), [&](const vask::Hole& h) { return h.number == n; });
  EXPECT_NE(it, p.holes.end()) << "trou " << n;
  return it != p.holes.end() ? *it : p.holes.front();
}

TEST(PipelineRealMap, AClubOfSeveralOutlinesIsOneGolf) {
  // The front nine's outline and the back nine's, which has no name and
  // touches it, make one 18-hole course named after the club, whichever of
  // the two is asked for.
  for (const std::int64_t way : {1000, 1100}) {
    RealMapBuild build(std::nullopt, way, "golf_du_val.json");
    ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
    const auto& p = build.out->package;
    EXPECT_EQ(p.course.name, "Golf du Val") << way;
    EXPECT_EQ(build.out->others, (std::vector<std::string>{"Golf du Val (18 trous)", "Les Bois (9 trous)"})) << way;
    ASSERT_EQ(p.holes.size(), 18u);
    for (std::uint32_t n = 1; n <= 18; ++n) {
      const auto& hole = hole_numbered(p, n);
      EXPECT_EQ(hole.name, p.holes[n - 1].name);
      EXPECT_EQ(hole.par_source, vask::Provenance::Osm) << "trou " << n;
      EXPECT_EQ(hole.green.source, vask::Provenance::Osm) << "trou " << n;
    }
    EXPECT_EQ(p.holes[17].name, "La Maison");
    EXPECT_TRUE(build.out->problems.empty()) << build.out->problems.front();
    // Tees and pins of both nines lie inside the joined outline.
    expect_playable(p);
  }
}

TEST(PipelineRealMap, ACourseBeyondTheGolfsMapBoxIsReadOverItsOwnArea) {
  RealMapBuild build("Les Bois", 1000, "golf_du_val.json");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const auto& p = build.out->package;
  EXPECT_EQ(p.course.name, "Golf du Val — Les Bois");
  ASSERT_EQ(p.holes.size(), 9u);
  const std::uint32_t pars[] = {4, 3, 4, 4, 3, 4, 4, 3, 4};
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const auto& hole = p.holes[n - 1];
    EXPECT_EQ(hole.number, n);
    EXPECT_EQ(hole.par, pars[n - 1]) << "trou " << n;
    EXPECT_EQ(hole.par_source, vask::Provenance::Osm) << "trou " << n;
    EXPECT_EQ(hole.green.source, vask::Provenance::Osm) << "trou " << n;
  }
  EXPECT_GT(build.golf.feature_queries.load(), 1u);
  EXPECT_TRUE(build.out->problems.empty()) << build.out->problems.front();
  expect_playable(p);
}

TEST(PipelineRealMap, ACourseWhoseMapCouldNotBeDownloadedSaysSo) {
  // The golf's own box comes, then the further queries answered, the rest
  // failing: the first goes around the 18 holes, the second around Les Bois.
  GolfServer golf(read_fixture("golf_du_val.json"), GolfServer::Relief::Gentle);
  TempDir tmp;
  auto options = test_options(tmp.path());
  options.with_mesh = false;
  const auto told = [](const char* course) {
    return common::format("Les données cartographiques du parcours « {} » n'ont pas pu être téléchargées ; un nouvel "
                          "essai peut réussir",
                          course);
  };
  struct Case {
    std::size_t answered;
    std::optional<std::string> course;
    std::string expected;  // the player's text, or the start of the message
  };
  const Case cases[] = {
      {1, "Les Bois", told("Les Bois")},
      {2, "Les Bois", told("Les Bois")},
      {1, std::nullopt, told("Golf du Val")},  // no hole rebuilt from a part of the map
      {2, "Les Champs", "parcours « Les Champs » introuvable ; disponibles : Golf du Val (18 trous)"},
  };
  for (const Case& c : cases) {
    golf.feature_query_limit = golf.feature_queries + c.answered;
    options.course = c.course;
    const auto out = quiet_build(golf, options);
    ASSERT_FALSE(out.has_value()) << c.answered << " " << c.course.value_or("");
    if (c.expected.starts_with("Les données")) {
      EXPECT_EQ(out.error().player_text(), c.expected);
      EXPECT_NE(out.error().full_text().find("impossible de télécharger les données OSM"), std::string::npos)
          << out.error().full_text();
    } else {
      EXPECT_EQ(out.error().message, c.expected);
    }
  }
  // Once the service answers again, so does the course.
  golf.feature_query_limit = SIZE_MAX;
  options.course = "Les Bois";
  const auto again = quiet_build(golf, options);
  ASSERT_TRUE(again.has_value()) << again.error().full_text();
  EXPECT_EQ(again->package.holes.size(), 9u);
}

TEST(PipelineRealMap, ALongTeeStripHoldsTheBackTeeWhereTheHoleLineStarts) {
  RealMapBuild build(std::nullopt, 1000, "golf_du_val.json");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const auto& p = build.out->package;
  // Holes 2 (a par 3 of 165 m to its green's centre), 5 and 8 start 4 m
  // from the back of a strip 50 m long.
  struct Case {
    std::uint32_t number;
    double x, y;  // where the hole line starts, in the layout
    double length;
  };
  const vask::Point2 centre{650, 350};  // of the named outline, the build's origin
  for (const Case c : {Case{2, 520, 640, 165.0}, Case{5, 800, 480, 400.0}, Case{8, 600, 330, 510.0}}) {
    const auto& hole = hole_numbered(p, c.number);
    ASSERT_EQ(hole.tees.size(), 3u) << "trou " << c.number;
    EXPECT_NEAR(hole.tees[0].position.x, c.x - centre.x, 0.05) << "trou " << c.number;
    EXPECT_NEAR(hole.tees[0].position.y, c.y - centre.y, 0.05) << "trou " << c.number;
    EXPECT_NEAR(hole.tees[0].length_m, c.length, 1.5) << "trou " << c.number;
    // Middle and forward tees further along the line, inside the strip.
    for (std::size_t i = 1; i < 3; ++i) {
      const double ahead = hole.tees[0].length_m - hole.tees[i].length_m;
      EXPECT_GT(ahead, 10.0 * i) << "trou " << c.number;
      EXPECT_LT(ahead, 46.0) << "trou " << c.number;
    }
    EXPECT_EQ(hole.tees[0].name, "back");
    EXPECT_EQ(hole.tees[2].name, "forward");
  }
}

}  // namespace
}  // namespace lindoveau::build
