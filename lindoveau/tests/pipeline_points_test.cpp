// Builds of a golf whose greens and tees are mapped only as points (and one
// hole without any green): the estimated greens and the tees must be green
// and tee on the ground, where the ball lies and rolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ballflight/simulate.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "lindoveau/tests/temp_dir.hpp"
#include "vask/geom.hpp"

namespace lindoveau::build {
namespace {

struct PointsBuild {
  GolfServer golf{read_fixture("golf_points.json"), GolfServer::Relief::Gentle};
  TempDir tmp;
  Result<BuildOutput> out;

  explicit PointsBuild(const std::optional<std::string>& course) {
    auto options = test_options(tmp.path());
    options.cell_size = 1.0;
    options.ortho_m_per_px = 1.0;
    options.with_mesh = false;
    options.course = course;
    ::testing::internal::CaptureStderr();
    out = build_course(test_client(), options, golf.endpoints());
    ::testing::internal::GetCapturedStderr();
  }
};

double distance(vask::Point2 a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

// A point of the fixture's layout in the build's frame (the outline's centre is 400 m east).
vask::Point2 at(double x, double y) { return {x - 400.0, y}; }

TEST(PipelinePoints, EstimatedGreensAndPointTeesAreOnTheGround) {
  PointsBuild build("Nord");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const CourseFolder folder(build.out->dir);
  const auto& package = folder.package;
  ASSERT_EQ(package.holes.size(), 3u);
  const auto& warnings = package.quality.warnings;
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "green absent d'OSM, disque de 12 m générique pour 3 trou(s)"),
            warnings.end());

  // The disc stands on the green point where there is one, else on the line's end.
  const vask::Point2 greens[] = {at(310, 158), at(625, 60), at(780, -60)};
  for (std::size_t h = 0; h < 3; ++h) {
    EXPECT_NEAR(package.holes[h].green.centroid.x, greens[h].x, 0.05) << "trou " << h + 1;
    EXPECT_NEAR(package.holes[h].green.centroid.y, greens[h].y, 0.05) << "trou " << h + 1;
  }

  for (const auto& hole : package.holes) {
    const auto& ring = hole.green.polygon;
    ASSERT_EQ(ring.size(), 16u);
    EXPECT_EQ(hole.green.source, vask::Provenance::Estimated);
    // Every cell of the disc is green; the band of 1.5 m around it is fringe.
    for (std::size_t i = 0; i < folder.codes.size(); ++i) {
      const vask::Point2 c = folder.centre(i);
      if (distance(c, hole.green.centroid.x, hole.green.centroid.y) > 15.0) continue;
      const double d = vask::geom::distance_to_polygon(c, ring);
      if (d == 0.0) {
        EXPECT_EQ(folder.codes[i], 3u) << "trou " << hole.number << " (" << c.x << ", " << c.y << ")";
      } else if (d <= 1.5) {
        EXPECT_EQ(folder.codes[i], 8u) << "trou " << hole.number << " (" << c.x << ", " << c.y << ")";
      }
    }
    for (const auto& pin : hole.pins) {
      for (const double dx : {-2.0, 0.0, 2.0}) {
        for (const double dy : {-2.0, 0.0, 2.0}) {
          EXPECT_EQ(folder.code_at(pin.position.x + dx, pin.position.y + dy), 3u) << "trou " << hole.number;
        }
      }
    }
    for (const auto& tee : hole.tees) {
      EXPECT_EQ(folder.code_at(tee.position.x, tee.position.y), 4u) << "trou " << hole.number << " " << tee.name;
    }
  }
  // The mapped pin is the first day's pin of hole 1.
  EXPECT_EQ(package.holes[0].pins[0].source, vask::Provenance::Osm);
  EXPECT_NEAR(package.holes[0].pins[0].position.x, at(313, 161).x, 0.05);

  // Fairways and rough as mapped.
  for (const vask::Point2 p : {at(150, 155), at(470, 80), at(710, -5)}) EXPECT_EQ(folder.code_at(p.x, p.y), 2u);
  EXPECT_EQ(folder.code_at(at(100, 0).x, 0.0), 1u);
}

TEST(PipelinePoints, TeesOfAnotherCourseStayWithTheirHole) {
  PointsBuild build("Nord");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const auto& holes = build.out->package.holes;
  ASSERT_EQ(holes.size(), 3u);
  // Sud's first tee lies 22 m from the start of Nord 2 but on Sud 1's start.
  ASSERT_EQ(holes[1].tees.size(), 1u);
  EXPECT_NEAR(holes[1].tees[0].position.x, at(330, 120).x, 0.05);
  EXPECT_NEAR(holes[1].tees[0].length_m, 305.3, 0.5);
  // Nord 1 keeps both of its tees, the white one behind the yellow one.
  ASSERT_EQ(holes[0].tees.size(), 2u);
  EXPECT_EQ(holes[0].tees[0].name, "white");
  EXPECT_EQ(holes[0].tees[1].name, "yellow");

  PointsBuild sud("Sud");
  ASSERT_TRUE(sud.out.has_value()) << sud.out.error().full_text();
  ASSERT_EQ(sud.out->package.holes.size(), 2u);
  ASSERT_EQ(sud.out->package.holes[0].tees.size(), 1u);
  EXPECT_NEAR(sud.out->package.holes[0].tees[0].position.x, at(340, 140).x, 0.05);
}

TEST(PipelinePoints, TheOtherCoursesPointGreensAndTeesAreOnTheGround) {
  // Sud's grid holds Nord's first green and second tee, both mapped as points.
  PointsBuild build("Sud");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const CourseFolder folder(build.out->dir);
  const vask::Point2 green = at(310, 158);
  std::size_t cells = 0;
  for (std::size_t i = 0; i < folder.codes.size(); ++i) {
    const double d = distance(folder.centre(i), green.x, green.y);
    if (d <= 11.0) {
      EXPECT_EQ(folder.codes[i], 3u) << "(" << folder.centre(i).x << ", " << folder.centre(i).y << ")";
      ++cells;
    } else if (d > 12.5 && d <= 13.0) {
      EXPECT_EQ(folder.codes[i], 8u) << "(" << folder.centre(i).x << ", " << folder.centre(i).y << ")";
    }
  }
  EXPECT_GT(cells, 300u);
  const vask::Point2 tee = at(330, 120);
  for (const double dx : {-1.5, 0.0, 1.5}) {
    for (const double dy : {-1.5, 0.0, 1.5}) EXPECT_EQ(folder.code_at(tee.x + dx, tee.y + dy), 4u);
  }
}

TEST(PipelinePoints, APuttRollsOnTheEstimatedGreen) {
  PointsBuild build("Nord");
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const CourseFolder folder(build.out->dir);
  const FolderTerrain ground(folder);
  for (const auto& hole : folder.package.holes) {
    // From 8 m short of the pin, along the play line's last leg, towards the pin.
    const auto& path = hole.path;
    const auto& pin = hole.pins[1].position;
    const auto& before = path[path.size() - 2];
    const double len = std::hypot(pin.x - before.x, pin.y - before.y);
    const ballflight::Vec3 aim{(pin.x - before.x) / len, (pin.y - before.y) / len, 0.0};
    const ballflight::Vec3 start{pin.x - 8.0 * aim.x, pin.y - 8.0 * aim.y, *ground.height_at(pin.x, pin.y)};
    ASSERT_EQ(folder.code_at(start.x, start.y), 3u) << "trou " << hole.number;
    const auto result = ballflight::simulate_roll(start, aim, 2.5, {}, ground, std::nullopt, {});
    EXPECT_EQ(result.end, ballflight::SimEnd::Rest) << "trou " << hole.number;
    EXPECT_GT(result.total, 1.0) << "trou " << hole.number;
    EXPECT_EQ(folder.code_at(result.final_position.x, result.final_position.y), 3u)
        << "trou " << hole.number << " : la balle repose hors du green";
  }
}

}  // namespace
}  // namespace lindoveau::build
