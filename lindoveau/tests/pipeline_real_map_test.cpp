// Builds of a golf mapped as real golfs are: holes named after places
// rather than numbered, a neighbouring golf area with its own loop of holes
// beside the outline, and a dogleg whose tees sit side by side.
#include <gtest/gtest.h>

#include <algorithm>

#include "lindoveau/infer.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "lindoveau/tests/temp_dir.hpp"
#include "vask/validate.hpp"

namespace lindoveau::build {
namespace {

struct RealMapBuild {
  GolfServer golf{read_fixture("golf_real_map.json"), GolfServer::Relief::Gentle};
  TempDir tmp;
  Result<BuildOutput> out;

  explicit RealMapBuild(std::optional<std::string> course = std::nullopt, std::int64_t golf_way = 1000) {
    auto options = test_options(tmp.path(), golf_way);
    options.with_mesh = false;
    options.course = std::move(course);
    ::testing::internal::CaptureStderr();
    out = build_course(test_client(), options, golf.endpoints());
    ::testing::internal::GetCapturedStderr();
  }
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
  EXPECT_EQ(build.out->others, (std::vector<std::string>{"(sans nom) (18 trous)", "Les Prés (9 trous)"}));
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

}  // namespace
}  // namespace lindoveau::build
