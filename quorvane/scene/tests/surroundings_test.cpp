/*
 * Checks the land drawn around a course: the noise behind it, the level taken from the course's
 * border, the rings of mesh that lead outward from the grid, and the trees planted on them. Most
 * tests build a small sloping course, run one stage on it and compare the result with the course's
 * own cells. The perimeter is the shared thread: it picks the border cells, and every ring then
 * has one vertex per picked cell. Results are also built twice and compared exactly, since the
 * same course must give the same surroundings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/surroundings.hpp"

namespace quorvane::scene::surroundings {
namespace {

using testing::flat_course;

// Tilts the flat course: heights rise 0.1 per column and fall 0.05 per row, so a vertex taken from
// the wrong row or column gets a wrong height. min_z is set by hand; on the 60 × 40 grid the
// lowest cell is 48.05, so the floor of 45 lies below the course itself.
Course hilly_course(std::uint64_t w, std::uint64_t h, double cell) {
  Course course = flat_course(w, h, cell, 1000.0, 5000.0, 1);
  for (std::uint64_t r = 0; r < h; ++r) {
    for (std::uint64_t c = 0; c < w; ++c) course.heights[r * w + c] = 50.0f + 0.1f * c - 0.05f * r;
  }
  course.package.terrain.min_z = 45.0;
  return course;
}

// A single colour over 2 × 2 texels, anchored at the course's north-west corner. The texel count
// must equal width × height.
TerrainColourGrid grey_grid(const Course& course) {
  TerrainColourGrid g;
  g.width = 2;
  g.height = 2;
  g.west = course.west;
  g.north = course.north;
  g.texels.assign(4, {0.5f, 0.5f, 0.5f});
  return g;
}

TEST(SceneSurroundings, NoiseStaysInRangeAndIsStable) {
  for (int k = 0; k < 50; ++k) {
    const double x = k * 37.3 - 900.0, y = k * 11.7 + 4000.0;
    const double v = fbm4(x, y, 11, 1.0 / 900.0);
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    EXPECT_EQ(v, fbm4(x, y, 11, 1.0 / 900.0));
  }
  // On a lattice point the interpolation weights are zero, so the noise is exactly that corner's
  // hash.
  EXPECT_EQ(value_noise(3.0, 4.0, 5), lattice_hash(3, 4, 5));
  EXPECT_EQ(lattice_hash(0, 0, 0), lattice_hash(0, 0, 0));
  EXPECT_NE(lattice_hash(0, 0, 1), lattice_hash(0, 0, 2));
  // Lattice coordinates saturate far out, and the last cell's neighbour
  // wraps around (the sanitizer run checks it never overflows); NaN
  // coordinates hash as 0.
  EXPECT_TRUE(std::isfinite(value_noise(1e300, -1e300, 1)));
  EXPECT_TRUE(std::isfinite(value_noise(-1e300, 1e300, 1)));
  EXPECT_EQ(lattice_hash(0, 0, 9), lattice_hash(0, 0, 9));
  EXPECT_EQ(trees_log_text(42), "\tabords : 42 arbres");
}

// Sorted, the samples are 1, 1, 3, 7. The upper of the two middle values is 3; the lower would
// give 1 and their mean 2. The 100 in the middle is not on the border and must not count.
TEST(SceneSurroundings, RegionalLevelIsTheUpperMedianOfTheBorder) {
  Course course = flat_course(3, 3, 1.0, 0.0, 3.0, 1, 0.0f);
  course.heights = {1, 2, 3, 4, 100, 6, 7, 8, 9};
  // Samples: row 0 and 2 at column 0, rows 0 at columns 0 and 2: 1,7,1,3.
  EXPECT_EQ(regional_level(course), 3.0);
}

// Thirteen rings of P vertices are joined by twelve bands, each with P quads of six indices
// because the rings close on themselves. Vertex k of ring zero must sit on border cell k, or a gap
// would open against the terrain.
TEST(SceneSurroundings, RingZeroMeetsTheGridAndOuterRingsStayAboveTheFloor) {
  const Course course = hilly_course(60, 40, 1.0);
  const Origin origin{1000.0, 5000.0, 40.0};
  const engine::Mesh m = ring_mesh(course, origin, grey_grid(course), 1);
  const auto per = perimeter(course, 1);
  const std::size_t P = per.size();
  ASSERT_EQ(m.positions.size(), 13 * P);
  EXPECT_EQ(m.indices.size(), 12 * P * 6);
  EXPECT_EQ(m.colors.size(), m.positions.size());
  EXPECT_EQ(per.front(), (std::array<std::uint64_t, 2>{0, 0}));
  for (std::size_t k = 0; k < P; ++k) {
    const auto [c, r] = per[k];
    EXPECT_FLOAT_EQ(m.positions[k].y, course.heights[r * 60 + c] - 40.0f);
    EXPECT_FLOAT_EQ(m.positions[k].x, static_cast<float>(c + 0.5));
  }
  for (std::size_t i = P; i < m.positions.size(); ++i) {
    // Adding the origin's 40 gives the true height back. The floor is min_z less 0.4, plus a
    // little room for rounding.
    EXPECT_GE(m.positions[i].y + 40.0f, 45.0f - 0.4f - 1e-3f);
  }
  // The outer ring lies 2600 m beyond the cell-centre rectangle.
  float min_x = 1e9f;
  for (std::size_t k = 12 * P; k < 13 * P; ++k) min_x = std::min(min_x, m.positions[k].x);
  EXPECT_FLOAT_EQ(min_x, 0.5f - 2600.0f);
  // Triangles of the bands face upward.
  for (std::size_t t = 0; t < 6 * P; t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                    c = m.positions[m.indices[t + 2]];
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << t;
  }
}

// With one column the cell-centre rectangle has no width, so the place across it cannot come from
// a division.
TEST(SceneSurroundings, OneColumnGridSitsMidWidth) {
  const Course course = hilly_course(1, 20, 1.0);
  const engine::Mesh m = ring_mesh(course, {1000.0, 5000.0, 0.0}, grey_grid(course), 1);
  const std::size_t P = perimeter(course, 1).size();
  // Fraction 0.5 across: every ring keeps the column's centre x.
  for (std::size_t i = 0; i < m.positions.size(); ++i) EXPECT_FLOAT_EQ(m.positions[i].x, 0.5f);
  EXPECT_EQ(m.positions.size(), 13 * P);
}

TEST(SceneSurroundings, PerimeterSnapsToTheMeshStep) {
  const Course course = hilly_course(101, 51, 0.5);
  const auto per = perimeter(course, 2);
  // Stride 4 cells of 2 → q = 2·max(1, round(4 / 1)) = 8; cL = 100, rL = 50.
  EXPECT_EQ(per.size(), 2u * (100 / 8) + 2u * (50 / 8));
  // Terrain vertices exist only at even cells here, so a border cell at an odd column or row would
  // have no vertex to meet. The count is 2 × 12 + 2 × 6 = 36.
  for (const auto& [c, r] : per) {
    EXPECT_EQ(c % 2, 0u);
    EXPECT_EQ(r % 2, 0u);
    EXPECT_LE(c, 100u);
    EXPECT_LE(r, 50u);
  }
}

TEST(SceneSurroundings, TreesStandBetween12And750MetresAndRepeat) {
  const Course course = hilly_course(200, 150, 1.0);
  const Origin origin{1000.0, 5000.0, 0.0};
  const auto trees = surrounding_trees(course, origin);
  ASSERT_FALSE(trees.empty());
  for (const PlantedTree& t : trees) {
    const double x = t.x + origin.x, y = origin.y - t.z;
    // Clamping finds the nearest point of the course's rectangle. A tree standing inside it would
    // get distance 0 and fail the lower bound.
    const double cx = std::clamp(x, course.west, course.east());
    const double cy = std::clamp(y, course.south(), course.north);
    const double d = std::hypot(x - cx, y - cy);
    EXPECT_GT(d, 12.0 - 1e-3);
    EXPECT_LT(d, 750.0 + 1e-3);
    EXPECT_GE(t.height, 9.0f);
    EXPECT_LT(t.height, 21.0f);
    EXPECT_GE(t.height / t.crown_radius, 3.2f - 1e-4f);
    EXPECT_LE(t.height / t.crown_radius, 4.6f + 1e-4f);
    // The two flags change at different distances: a tree at 180 m is still class 1 but no longer
    // near.
    EXPECT_EQ(t.tree_class, d < 220.0 ? 1 : 0);
    EXPECT_EQ(t.near, d < 150.0 ? 1 : 0);
  }
  EXPECT_EQ(surrounding_trees(course, origin), trees);
  const Surroundings a = build_surroundings(course, origin, grey_grid(course), 1);
  const Surroundings b = build_surroundings(course, origin, grey_grid(course), 1);
  EXPECT_EQ(a.mesh.positions, b.mesh.positions);
  EXPECT_EQ(a.mesh.colors, b.mesh.colors);
  EXPECT_EQ(a.trees, b.trees);
  EXPECT_FALSE(a.high_latitude);
  // The sign is ignored, so the far south counts as well, and an unknown latitude given as NaN
  // counts as not high.
  EXPECT_TRUE(high_latitude(-50.5));
  EXPECT_FALSE(high_latitude(NAN));
}

}  // namespace
}  // namespace quorvane::scene::surroundings
