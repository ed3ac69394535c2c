/*
 * Checks the mowing texture, which stores a stripe direction for each 2 m texel. hole_segments
 * turns the holes into play lines, mow_regions groups mown cells and lets a sample of them vote
 * for a line, and mow_image turns the result into RGBA bytes. The tests take these steps one at a
 * time and then together, on flat courses small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/terrain_mow.hpp"

namespace quorvane::scene::terrain {
namespace {

using testing::flat_course;

// Leaves tees and green at their defaults, so the path alone can supply the hole's direction.
vask::Hole hole_with_path(std::vector<vask::Point3> path) {
  vask::Hole h;
  h.number = 1;
  h.path = std::move(path);
  return h;
}

// Reads the first level, stored row by row with four bytes per texel. There is no bounds check, so
// i and j must lie inside the image.
std::array<std::uint8_t, 4> texel(const Texture& t, std::uint32_t i, std::uint32_t j) {
  const auto* p = &t.image.levels[0][(std::size_t{j} * t.image.width + i) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(SceneTerrainMow, FairwayTakesItsHoleDirection) {
  struct Case {
    vask::Point3 to;
    std::array<std::uint8_t, 4> expected;
  };
  // Red and green hold the cosine and the negated sine of twice the angle, mapped from -1..1 to
  // 0..255. North-east is 45 degrees, doubled to 90, giving 128 and 0. Doubling makes a line and
  // its reverse equal, since 180 degrees more becomes a full turn.
  const std::vector<Case> cases = {
      {{100, 0, 0}, {255, 128, 0, 255}},
      {{100, 100, 0}, {128, 0, 0, 255}},
      {{100, -100, 0}, {128, 255, 0, 255}},
      {{0, 100, 0}, {0, 127, 0, 255}},
  };
  for (const Case& c : cases) {
    Course course = flat_course(20, 10, 1.0, 0.0, 10.0, 2);
    course.package.holes.push_back(hole_with_path({{0, 0, 0}, c.to}));
    const Texture t = mow_image(course);
    ASSERT_EQ(t.image.width, 10u);
    ASSERT_EQ(t.image.height, 5u);
    EXPECT_EQ(t.image.format, engine::ImageFormat::Rgba8Unorm);
    for (std::uint32_t j = 0; j < 5; ++j) {
      for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(texel(t, i, j), c.expected);
    }
  }
}

TEST(SceneTerrainMow, PlayLineSegments) {
  Course course = flat_course(4, 4, 1.0, 0.0, 4.0, 1);
  // The first piece is only 0.8 m long and is dropped, leaving the 50 m piece as the hole's single
  // segment.
  course.package.holes.push_back(hole_with_path({{0, 0, 0}, {0.8, 0, 0}, {50.8, 0, 0}}));
  // Without a path, the line runs from the tee to the centroid of the green.
  vask::Hole from_tee;
  from_tee.tees.push_back({"", {1, 2, 0}, 0.0});
  from_tee.green.centroid = {61, 2, 0};
  course.package.holes.push_back(from_tee);
  const auto holes = hole_segments(course);
  ASSERT_EQ(holes.size(), 2u);
  ASSERT_EQ(holes[0].size(), 1u);
  EXPECT_EQ(holes[0][0].from, (vask::Point2{0.8, 0}));
  ASSERT_EQ(holes[1].size(), 1u);
  EXPECT_EQ(holes[1][0], (Segment2{{1, 2}, {61, 2}}));
}

TEST(SceneTerrainMow, RegionsSplitByClassAndVoteEverySeventhCell) {
  // Row 0: 15 fairway cells; row 1: 5 green then 10 tee cells; row 2 rough.
  Course course = flat_course(15, 3, 1.0, 0.0, 3.0, 1);
  for (int k = 0; k < 15; ++k) course.surface[k] = 2;
  for (int k = 0; k < 5; ++k) course.surface[15 + k] = 3;
  for (int k = 5; k < 15; ++k) course.surface[15 + k] = 4;
  course.package.holes.push_back(hole_with_path({{0, 0, 0}, {100, 0, 0}}));
  const MowRegions regions = mow_regions(course, hole_segments(course));
  ASSERT_EQ(regions.regions.size(), 3u);
  // Cells 0, 7 and 14 of a region vote, so 15 cells cast three votes, 5 cast one and 10 cast two.
  EXPECT_EQ(regions.votes_cast, (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(regions.cell_region[0], 0u);
  // The three areas touch one another, so grouping that ignored the class would merge them into
  // one region.
  EXPECT_EQ(regions.cell_region[15], 1u);
  EXPECT_EQ(regions.cell_region[20], 2u);
  EXPECT_EQ(regions.cell_region[30], no_region);
  EXPECT_TRUE(regions.regions[0].has_segment);

  // Without any segment no region has one.
  course.package.holes.clear();
  const MowRegions none = mow_regions(course, hole_segments(course));
  EXPECT_EQ(none.regions.size(), 3u);
  EXPECT_FALSE(none.regions[0].has_segment);
}

TEST(SceneTerrainMow, DilationReachesSixMetresThenBlend) {
  // Fairway over the west 10 m; an east-bound hole over it and a north-bound
  // hole at x = 30 (doubled angles opposite).
  Course course = flat_course(40, 4, 1.0, 0.0, 4.0, 8);
  testing::paint(course, 2, [](double x, double) { return x < 10.0; });
  course.package.holes.push_back(hole_with_path({{0, 2, 0}, {5, 2, 0}}));
  course.package.holes.push_back(hole_with_path({{30, -100, 0}, {30, 100, 0}}));
  const Texture t = mow_image(course);
  ASSERT_EQ(t.image.width, 20u);
  // Texels 0 to 4 have their centres on the fairway, and 6 m of dilation adds texels 5 to 7.
  for (std::uint32_t i = 0; i <= 7; ++i) EXPECT_EQ(texel(t, i, 0)[0], 255) << i;  // 5 + 3 dilated
  // This centre is at x = 21, 9 m from the north-bound line and about 16 m from the end of the
  // east-bound one. Texels 8 and 9, near the changeover, are left unchecked.
  EXPECT_EQ(texel(t, 10, 0)[0], 0);   // nearer the north-bound line
  EXPECT_EQ(texel(t, 19, 1)[0], 0);
}

TEST(SceneTerrainMow, SizesAndDefaults) {
  // An odd width rounds up: 301 m needs 151 texels of 2 m.
  EXPECT_EQ(mow_size(flat_course(301, 2, 1.0, 0.0, 2.0, 1))[0], 151u);
  EXPECT_EQ(mow_size(flat_course(1, 1, 1.0, 0.0, 1.0, 1)), (std::array<std::uint32_t, 2>{1, 1}));
  // A fairway with no hole at all gets the same bytes as an east-bound one.
  const Texture t = mow_image(flat_course(6, 6, 1.0, 0.0, 6.0, 2));
  for (std::uint32_t j = 0; j < 3; ++j) {
    for (std::uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(texel(t, i, j), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));
    }
  }
  EXPECT_EQ(mowing_class(11), 1);
  EXPECT_EQ(mowing_class(8), 0);
  EXPECT_EQ(mowing_class(4), 3);
}

TEST(SceneTerrainMow, WeightFloorsDistanceAtTwoMetres) {
  const Segment2 s{{0, 0}, {10, 0}};
  // The weight is the distance to the power -8. The point is 1 m away but counts as 2 m, which
  // gives 1/256 and keeps the weight finite on the line itself.
  EXPECT_DOUBLE_EQ(segment_weight(s, 5, 1), 1.0 / 256.0);
  EXPECT_DOUBLE_EQ(segment_weight(s, 5, 4), 1.0 / 65536.0);
  // The distance is taken to the segment's end, 4 m away. Measured to the endless line it would be
  // 0, floored to 2, and give 1/256.
  EXPECT_DOUBLE_EQ(segment_weight(s, -4, 0), 1.0 / 65536.0);
}

}  // namespace
}  // namespace quorvane::scene::terrain
