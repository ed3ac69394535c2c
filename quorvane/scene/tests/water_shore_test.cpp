// The water cells along a pond's shore raised so that the mesh meets the
// level on a smooth curve, land keeping its heights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/water_shore.hpp"

namespace quorvane::scene::water {
namespace {

using testing::flat_course;
using testing::paint;

// A 16 x 12 grid at height 10 with water in columns 6 and up (a straight
// shore running north-south).
Course straight_shore() {
  Course c = flat_course(16, 12, 1.0, 0.0, 12.0, 1, 10.0f);
  paint(c, 6, [](double x, double) { return x > 6.0; });
  return c;
}

// Where the mesh's edge from cell a to cell b crosses `level`, as a share
// of the way from a.
float crossing(const std::vector<float>& beds, std::size_t a, std::size_t b, float level) {
  return (beds[a] - level) / (beds[a] - beds[b]);
}

TEST(SceneWaterShore, StraightShoreMeetsTheLevelOnTheMasksLine) {
  const Course c = straight_shore();
  const WaterBodies bodies = find_bodies(c);
  ASSERT_EQ(bodies.bodies.size(), 1u);
  const float level = bodies.level[5 * 16 + 6];
  const std::vector<float> dug = collect_bed_heights(c.heights, bodies);
  const std::vector<float> beds = smooth_banks(c, bodies, dug);
  const std::vector<float> m = shore_mask(c, bodies);
  for (std::uint64_t r = 2; r < 10; ++r) {
    const std::size_t land = r * 16 + 5, water = r * 16 + 6;
    ASSERT_LT(m[land], k_bank_line);
    ASSERT_GT(m[water], k_bank_line);
    const float wanted = (k_bank_line - m[land]) / (m[water] - m[land]);
    EXPECT_LT(crossing(dug, land, water, level), 0.2f) << "dug, the mesh meets the level by the land cell";
    EXPECT_NEAR(crossing(beds, land, water, level), wanted, 1e-3f);
    EXPECT_LT(beds[water], level - k_bank_shelf + 1e-6f);
    EXPECT_EQ(beds[r * 16 + 12], dug[r * 16 + 12]) << "the lake's floor keeps its dug bed";
  }
  for (std::uint64_t r = 0; r < 12; ++r)
    for (std::uint64_t k = 0; k < 6; ++k)
      EXPECT_EQ(beds[r * 16 + k], c.heights[r * 16 + k]) << "land keeps the ball's heights";
}

// Land below or barely above the level, or a high bank: a raised cell stays
// under the level and never above nor below what the table allows.
TEST(SceneWaterShore, RaisedCellsStayUnderTheLevel) {
  struct Case {
    float bank;  // land height next to the water
    const char* what;
  };
  for (const Case& k : {Case{10.0f, "flat"}, Case{10.005f, "barely above"}, Case{12.0f, "high bank"}}) {
    Course c = straight_shore();
    for (std::uint64_t r = 0; r < 12; ++r) c.heights[r * 16 + 5] = k.bank;
    const WaterBodies bodies = find_bodies(c);
    const std::vector<float> dug = collect_bed_heights(c.heights, bodies);
    const std::vector<float> beds = smooth_banks(c, bodies, dug);
    for (std::uint64_t r = 0; r < 12; ++r)
      for (std::uint64_t q = 6; q < 16; ++q) {
        const std::size_t i = r * 16 + q;
        EXPECT_GE(beds[i], dug[i]) << k.what;
        EXPECT_LE(beds[i], bodies.level[i] - k_bank_shelf + 1e-6f) << k.what << " column " << q;
      }
  }
}

TEST(SceneWaterShore, CourseWithoutBodiesKeepsItsHeights) {
  Course c = flat_course(8, 8, 1.0, 0.0, 8.0, 1, 5.0f);
  paint(c, 6, [](double x, double y) { return x < 2.0 && y < 2.0; });  // 4 cells: no body
  const WaterBodies bodies = find_bodies(c);
  EXPECT_EQ(smooth_banks(c, bodies, c.heights), c.heights);
}

}  // namespace
}  // namespace quorvane::scene::water
