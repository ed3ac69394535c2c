/*
 * Checks the conversions from package data to heights, selections, ground records and colours on
 * small inputs whose results can be worked out by hand. The tests share no state and can run in
 * any order. The inputs sit on or just beside limits, such as a rectangle's corner or a segment of
 * exactly 1 m, so a changed comparison shows up as a failure. Tolerances are used where
 * floating-point rounding may enter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "quorvane/course/data.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/course/tests/test_util.hpp"

namespace quorvane {
namespace {

// NaN fails every ordered comparison, so a tree placed there must not count as inside a rectangle.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(CourseData, DecodeHeights) {
  const std::vector<std::uint16_t> samples{0, 65535, 32768};
  const auto h = course::decode_heights(samples, 1, 100.0, 112.0);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ((*h)[0], 100.0f);
  EXPECT_EQ((*h)[1], 112.0f);
  // The full 16-bit range spans the two heights, so 32768 lands just above the middle, at about
  // 106.00009.
  EXPECT_EQ((*h)[2], static_cast<float>(100.0 + 12.0 * (32768.0 / 65535.0)));
  // No samples is a success holding an empty list, not an error.
  EXPECT_TRUE(course::decode_heights({}, 1, 0, 1)->empty());
  // Any other channel count is refused, not a crash.
  const auto rgb = course::decode_heights(samples, 3, 0, 1);
  ASSERT_FALSE(rgb.has_value());
  EXPECT_EQ(rgb.error(), "image de hauteurs à 3 canaux (un seul attendu)");
}

TEST(CourseData, TreesInRectAndTeesBySet) {
  std::vector<vask::TreeInstance> trees(4);
  trees[0].position = {0, 0, 0};
  trees[1].position = {10, 5, 0};
  trees[2].position = {nan, 5, 0};
  trees[3].position = {10.01, 5, 0};
  const std::vector<const vask::TreeInstance*> all{&trees[3], &trees[0], &trees[1], &trees[2]};
  // The bounds are x from 0 to 10, then y from 0 to 5, edges included: the tree on the corner (10,
  // 5) stays, while those at 10.01 and NaN go.
  const auto kept = course::trees_in_rect(all, 0, 10, 0, 5);
  EXPECT_EQ(kept, (std::vector<const vask::TreeInstance*>{&trees[0], &trees[1]}));

  const std::vector<vask::Tee> tees{{"a", {}, 1.0}, {"b", {}, 2.0}};
  // Each set holds one tee index per hole: on hole 0 the sets pick tees 1 and 0, on hole 1 they
  // pick 0 and 5, and the hole has no tee 5.
  const vask::TeeSet s1{"s1", std::nullopt, {1, 0}, 0.0};
  const vask::TeeSet s2{"s2", std::nullopt, {0, 5}, 0.0};
  const std::vector<const vask::TeeSet*> sets{&s1, &s2};
  EXPECT_EQ(course::tees_by_set(tees, sets, 0), (std::vector<const vask::Tee*>{&tees[1], &tees[0]}));
  // An index beyond the hole's tees is skipped instead of stopping the program.
  EXPECT_EQ(course::tees_by_set(tees, sets, 1), (std::vector<const vask::Tee*>{&tees[0]}));

  const Course flat = testing::flat_course(2, 2, 10, 0, 20, 2, 4.0f);
  const std::vector<vask::Point3> points{{1, 2, 99}, {500, 500, 0}};
  // The stored z of 99 gives way to the ground height 4, and a point far outside the 20 m grid
  // gets 4 as well.
  EXPECT_EQ(course::points_with_height(flat, points),
            (std::vector<std::array<double, 3>>{{1, 2, 4}, {500, 500, 4}}));
}

TEST(CourseSceneData, PathSegmentsAndLakeBeds) {
  const std::vector<vask::Point2> path{{0, 0}, {0, 1}, {0, 3}, {0, 3.5}, {2, 3.5}};
  // The pieces measure 1, 2, 0.5 and 2 m; the two of 2 m stay, and the short ones are dropped
  // without being joined to a neighbour.
  const auto segments = course::path_segments(path);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0], (Segment2{{0, 1}, {0, 3}}));
  EXPECT_EQ(segments[1], (Segment2{{0, 3.5}, {2, 3.5}}));
  EXPECT_TRUE(course::path_segments(std::vector<vask::Point2>{{4, 4}}).empty());

  const std::vector<float> heights{5, 5, 5, 0.5f};
  const std::vector<std::uint8_t> water{0, 1, 1, 1};
  const std::vector<float> level{2, 2, 2, 2};
  const std::vector<float> shore{0, 0, 20, 1};
  const auto beds = course::carve_lake_beds(heights, water, level, shore);
  EXPECT_EQ(beds[0], 5.0f);
  // With a shore value of 0 the bed still lies 0.08 m under the level of 2, hence 1.92.
  EXPECT_NEAR(beds[1], 1.92f, 1e-6f);
  EXPECT_NEAR(beds[2], 0.2f, 1e-6f);  // at most 1.8 m below the level
  EXPECT_EQ(beds[3], 0.5f);           // already deeper
}

TEST(CourseSceneData, PlantedTreeRecords) {
  std::vector<vask::TreeInstance> trees(2);
  trees[0].position = {12.5, -40.25, 101.0};
  trees[0].height = 9.0;
  trees[0].crown_radius = 2.5;
  // The copy differs only in height, so equal seeds show that height plays no part in the seed.
  trees[1] = trees[0];
  trees[1].height = 15.0;
  const auto planted = course::placement_instances(trees, Origin{10.0, -40.0, 100.0});
  ASSERT_EQ(planted.size(), 2u);
  EXPECT_EQ(planted[0].seed, planted[1].seed);  // same east and north
  EXPECT_EQ(planted[0].seed, std::bit_cast<std::uint64_t>(12.5 * 7.31) ^
                                 std::rotl(std::bit_cast<std::uint64_t>(-40.25 * 3.17), 21));
  // Positions are relative to the origin with y up and z pointing south: 12.5 - 10 = 2.5, 101 -
  // 100 = 1, and -(-40.25 + 40) = 0.25.
  EXPECT_EQ(planted[0].x, 2.5f);
  EXPECT_EQ(planted[0].y, 1.0f);
  EXPECT_EQ(planted[0].z, 0.25f);
  EXPECT_EQ(planted[1].height, 15.0f);
  EXPECT_EQ(planted[0].crown_radius, 2.5f);
  EXPECT_EQ(planted[0].tree_class, 2);
  EXPECT_EQ(planted[0].near, 1);
}

TEST(CourseSceneData, SegmentSurfacesAndColourGrid) {
  const std::vector<vask::Point2> square{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // Exactly 1 m: three samples, the first two inside.
  const auto one = course::segment_surfaces({0, 0}, {1, 0}, square);
  ASSERT_TRUE(one.has_value());
  // The samples lie at 0, 0.5 and 1 m; the last falls on the square's right edge, which does not
  // count as inside.
  EXPECT_EQ(*one, (std::pair<double, double>{0.0, 0.5}));
  EXPECT_EQ(course::segment_surfaces({0, 0}, {0.99, 0}, square), std::nullopt);
  EXPECT_EQ(course::segment_surfaces({5, 5}, {9, 5}, square), std::nullopt);
  EXPECT_EQ(course::segment_surfaces({0, 0}, {5, 0}, {{0, 0}, {1, 1}}), std::nullopt);
  // In, out, in: one interval from the first entry to the last exit.
  const std::vector<vask::Point2> u{{1, -1}, {5, -1}, {5, 1}, {4, 1}, {4, -0.5}, {2, -0.5}, {2, 1}, {1, 1}};
  const auto twice = course::segment_surfaces({0, 0}, {6, 0}, u);
  ASSERT_TRUE(twice.has_value());
  // At y = 0 the line crosses the legs from x = 1 to 2 and from 4 to 5. Left edges count and right
  // edges do not, so the 0.5 m samples run from 1.0 to 4.5.
  EXPECT_EQ(twice->first, 1.0);
  EXPECT_EQ(twice->second, 4.5);

  // 5 cells of 1 m: one texel of 8 m.
  const Course small = testing::flat_course(5, 5, 1.0, -2.0, 3.0, 2);
  course::RgbaImage image{2, 2, std::vector<std::uint8_t>(16, 255)};
  const auto grid = course::colour_grid(image, small);
  EXPECT_EQ(grid.width, 1u);
  EXPECT_EQ(grid.height, 1u);
  ASSERT_EQ(grid.texels.size(), 1u);
  EXPECT_NEAR(grid.texels[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(grid.west, -2.0);
  EXPECT_EQ(grid.north, 3.0);
  const auto linear = course::linear_rgb_of_rgba8(std::vector<std::uint8_t>{0, 10, 128, 7});
  // Four bytes make one colour, and the alpha of 7 is ignored. The value 10 lies on the straight
  // part of the sRGB curve, a division by 12.92, and 128 on its power part.
  ASSERT_EQ(linear.size(), 1u);
  EXPECT_EQ(linear[0][0], 0.0f);
  EXPECT_NEAR(linear[0][1], 10.0f / 255.0f / 12.92f, 1e-7f);
  EXPECT_NEAR(linear[0][2], 0.2158605f, 1e-6f);
}

}  // namespace
}  // namespace quorvane
