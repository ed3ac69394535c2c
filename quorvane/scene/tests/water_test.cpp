#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/water.hpp"

namespace quorvane::scene::water {
namespace {

using testing::flat_course;

// Marks the rectangle [c0, c1] x [r0, r1] of cells as water.
void water_rect(Course& course, std::uint64_t c0, std::uint64_t r0, std::uint64_t c1,
                std::uint64_t r1) {
  for (std::uint64_t r = r0; r <= r1; ++r) {
    for (std::uint64_t c = c0; c <= c1; ++c) course.surface[r * course.width + c] = 6;
  }
}

TEST(SceneWater, SmallPondsAreNoBody) {
  Course course = flat_course(10, 10, 1.0, 0.0, 10.0, 1, 5.0f);
  water_rect(course, 2, 2, 6, 2);  // 5 cells
  const WaterBodies bodies = find_bodies(course);
  EXPECT_TRUE(bodies.bodies.empty());
  EXPECT_EQ(bodies.label[2 * 10 + 2], 0);
  EXPECT_EQ(collect_bed_heights(course.heights, bodies), course.heights);
  EXPECT_TRUE(surface_meshes(course, {}, bodies, 1).empty());
}

TEST(SceneWater, FlatLakeIgnoresAHighBank) {
  Course course = flat_course(12, 12, 1.0, 0.0, 12.0, 1, 10.0f);
  water_rect(course, 3, 3, 8, 8);
  course.heights[2 * 12 + 5] = 30.0f;  // one high bank cell north of the lake
  const WaterBodies bodies = find_bodies(course);
  ASSERT_EQ(bodies.bodies.size(), 1u);
  const WaterBody& lake = bodies.bodies[0];
  EXPECT_EQ(lake.flat, 1u);
  EXPECT_FLOAT_EQ(lake.level, 9.97f);
  EXPECT_EQ(lake.min_column, 3u);
  EXPECT_EQ(lake.max_row, 8u);
  const std::size_t shore = 3 * 12 + 3, centre = 5 * 12 + 5;
  EXPECT_FLOAT_EQ(bodies.level[centre], 9.97f);
  EXPECT_FLOAT_EQ(bodies.shore_distance[shore], 0.5f);
  EXPECT_FLOAT_EQ(bodies.shore_distance[centre], 2.5f);
  // Bed: 0.08 + 0.16 d below the level, at most 1.8 m.
  EXPECT_FLOAT_EQ(bed_height(bodies, course.heights, shore), 9.97f - 0.16f);
  EXPECT_FLOAT_EQ(bed_height(bodies, course.heights, centre), 9.97f - (0.08f + 0.16f * 2.5f));
  EXPECT_EQ(bed_height(bodies, course.heights, 0), 10.0f);
  // Dilation gives levels up to three cells beyond the shore.
  EXPECT_FALSE(std::isnan(bodies.level[3 * 12 + 0]));
  EXPECT_FALSE(std::isnan(bodies.level[0 * 12 + 3]));
  EXPECT_TRUE(std::isnan(bodies.level[0]));
}

TEST(SceneWater, BedNeverRisesAboveTheGround) {
  Course course = flat_course(10, 10, 1.0, 0.0, 10.0, 1, 10.0f);
  water_rect(course, 2, 2, 7, 7);
  course.heights[4 * 10 + 4] = 5.0f;  // a deep hole in the lake
  const WaterBodies bodies = find_bodies(course);
  const auto beds = collect_bed_heights(course.heights, bodies);
  EXPECT_EQ(beds[4 * 10 + 4], 5.0f);
  for (std::size_t i = 0; i < beds.size(); ++i) {
    EXPECT_LE(beds[i], course.heights[i]);
    EXPECT_EQ(beds[i], bed_height(bodies, course.heights, i));
  }
}

TEST(SceneWater, SlopingStreamFollowsItsShores) {
  // A stream 2 cells wide running west to east down a 10 m slope.
  Course course = flat_course(30, 6, 1.0, 0.0, 6.0, 1);
  for (std::uint64_t r = 0; r < 6; ++r) {
    for (std::uint64_t c = 0; c < 30; ++c) course.heights[r * 30 + c] = 20.0f - c * (10.0f / 29);
  }
  water_rect(course, 0, 2, 29, 3);
  const WaterBodies bodies = find_bodies(course);
  ASSERT_EQ(bodies.bodies.size(), 1u);
  EXPECT_EQ(bodies.bodies[0].flat, 0u);
  const float west = bodies.level[2 * 30 + 10];
  const float east = bodies.level[2 * 30 + 20];
  EXPECT_GT(west, east + 2.0f);
  // 5 cm under the (smoothed) shore heights, which are linear here.
  EXPECT_NEAR(west, course.heights[10] - 0.05f, 1e-3);
}

TEST(SceneWater, TwoPondsKeepTheirOwnLevels) {
  Course course = flat_course(15, 5, 1.0, 0.0, 5.0, 1, 0.0f);
  for (std::uint64_t r = 0; r < 5; ++r) {
    for (std::uint64_t c = 7; c < 15; ++c) course.heights[r * 15 + c] = c == 7 ? 0.25f : 0.5f;
  }
  water_rect(course, 1, 1, 6, 3);
  water_rect(course, 8, 1, 13, 3);
  const WaterBodies bodies = find_bodies(course);
  ASSERT_EQ(bodies.bodies.size(), 2u);
  EXPECT_FLOAT_EQ(bodies.bodies[0].level, -0.03f);
  EXPECT_FLOAT_EQ(bodies.bodies[1].level, 0.22f);
  for (std::uint64_t r = 1; r <= 3; ++r) {
    for (std::uint64_t c = 1; c <= 13; ++c) {
      if (c == 7) continue;
      EXPECT_EQ(bodies.level[r * 15 + c], bodies.bodies[c < 7 ? 0 : 1].level) << r << "," << c;
    }
  }
  // The land cell between them takes the first body's level.
  EXPECT_EQ(bodies.level[2 * 15 + 7], bodies.bodies[0].level);
}

TEST(SceneWater, StepFromCellSize) {
  EXPECT_EQ(mesh_step(0.5), 2u);
  EXPECT_EQ(mesh_step(1.0), 1u);
  EXPECT_EQ(mesh_step(2.0), 1u);
  EXPECT_EQ(mesh_step(0.4), 3u);  // 2.5 rounds up
  EXPECT_TRUE(high_quality(2));
  EXPECT_FALSE(high_quality(1));
}

TEST(SceneWater, SurfaceMeshCoversTheBodyAndFadesAtTheShore) {
  Course course = flat_course(12, 12, 1.0, 100.0, 200.0, 1, 10.0f);
  water_rect(course, 4, 4, 7, 7);
  const Origin origin{100.0, 200.0, 10.0};
  const WaterBodies bodies = find_bodies(course);
  const auto meshes = surface_meshes(course, origin, bodies, 1);
  ASSERT_EQ(meshes.size(), 1u);
  const engine::Mesh& m = meshes[0];
  // Cells 3..8 lattice (6 x 6 vertices), every quad touching the body grown by one.
  EXPECT_EQ(m.positions.size(), 36u);
  EXPECT_EQ(m.indices.size(), 6u * 25u);
  const auto& first = m.positions[0];
  EXPECT_FLOAT_EQ(first.x, 3.5f);
  EXPECT_FLOAT_EQ(first.y, 9.97f - 10.0f);
  EXPECT_FLOAT_EQ(first.z, 3.5f);
  EXPECT_FLOAT_EQ(m.uvs[0].x, 103.5f);
  EXPECT_FLOAT_EQ(m.uvs[0].y, 196.5f);
  EXPECT_EQ(m.colors[0].w, 0.0f);  // land above the level: transparent
  float deepest = 0.0f;
  for (const auto& c : m.colors) deepest = std::max(deepest, c.w);
  EXPECT_GT(deepest, 0.1f);
  for (const auto& n : m.normals) EXPECT_EQ(n.y, 1.0f);
  // First quad: (top-left, bottom-left, top-right), (top-right, bottom-left, bottom-right).
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 6, 1, 1, 6, 7}));
}

TEST(SceneWater, LandBelowTheLevelBesideAPondCarriesNoWater) {
  // One cell of the lake's west shore is a dip 0.5 m below the others: the
  // level follows the 10th percentile of the shore, so that dip lies under it.
  Course course = flat_course(12, 12, 1.0, 100.0, 200.0, 1, 10.0f);
  water_rect(course, 4, 4, 7, 7);
  course.heights[5 * 12 + 3] = 9.5f;
  const Origin origin{100.0, 200.0, 10.0};
  const WaterBodies bodies = find_bodies(course);
  ASSERT_EQ(bodies.bodies.size(), 1u);
  ASSERT_LT(9.5f, bodies.bodies[0].level);
  const auto meshes = surface_meshes(course, origin, bodies, 1);
  ASSERT_EQ(meshes.size(), 1u);
  const engine::Mesh& m = meshes[0];
  for (std::size_t v = 0; v < m.positions.size(); ++v) {
    const auto col = static_cast<std::uint64_t>(m.positions[v].x);
    const auto row = static_cast<std::uint64_t>(m.positions[v].z);
    const bool in_body = bodies.label[row * 12 + col] != 0;
    if (!in_body) EXPECT_EQ(m.colors[v].w, 0.0f) << "margin vertex at column " << col << ", row " << row;
    if (in_body) EXPECT_GT(m.colors[v].w, 0.0f) << "water vertex at column " << col << ", row " << row;
  }
}

}  // namespace
}  // namespace quorvane::scene::water
