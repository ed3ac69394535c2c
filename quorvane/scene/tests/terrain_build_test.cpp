/*
 * Checks how a course becomes terrain: the cell size sets a vertex step, the step and the grid
 * size cut the ground into chunks, and each chunk becomes a mesh with heights, normals and texture
 * coordinates. The last tests run the whole build, which takes water bodies found beforehand,
 * lowers the ground beneath them and fills the shader parameters. Courses are tiny, so that each
 * expected number can be worked out by hand from the cell size and the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/terrain_build.hpp"

namespace quorvane::scene::terrain {
namespace {

using testing::flat_course;

// The step is 1 / cell size rounded to a whole number and at least 1, which keeps vertices about a
// metre apart: 0.67 gives 1.49 and so 1, 0.4 gives 2.5 and so 3.
TEST(SceneTerrainBuild, StepAndChunks) {
  EXPECT_EQ(vertex_step(1.0), 1u);
  EXPECT_EQ(vertex_step(2.0), 1u);
  EXPECT_EQ(vertex_step(0.67), 1u);
  EXPECT_EQ(vertex_step(0.6), 2u);
  EXPECT_EQ(vertex_step(0.5), 2u);
  EXPECT_EQ(vertex_step(0.4), 3u);
  EXPECT_EQ(vertex_step(0.25), 4u);

  // 1000 × 800 vertices have 999 × 799 quads. In chunks of 128 that is 8 across and 7 down, listed
  // row by row. The eighth starts at 7 × 128 = 896 and keeps 999 - 896 = 103 quads; the last row
  // keeps 799 - 768 = 31.
  const auto spans = chunk_spans(1000, 800, 1);
  ASSERT_EQ(spans.size(), 56u);
  EXPECT_EQ(spans[7].col0, 896u);
  EXPECT_EQ(spans[7].quads_across, 103u);
  EXPECT_EQ(spans[8].row0, 128u);
  EXPECT_EQ(spans.back().quads_down, 31u);
  EXPECT_EQ(spans.front().quads_across, 128u);

  // Cell size 0.5 m: 256-cell chunks; a last chunk of 255 cells has 127 quads.
  const auto half = chunk_spans(256 + 256, 10, 2);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(half[1].quads_across, 127u);
}

// Half a cell of 2 m puts the first vertex 1 m in from the corner, and the last at 4 × 2 + 1 = 9
// and 3 × 2 + 1 = 7. Heights lose the origin's 5. Texture coordinates also point at cell centres:
// 0.5 / 5 and 0.5 / 4.
TEST(SceneTerrainBuild, ChunkVerticesSitAtCellCentres) {
  Course course = flat_course(5, 4, 2.0, 100.0, 50.0, 1, 7.0f);
  const Origin origin{100.0, 50.0, 5.0};
  const auto chunks = terrain_chunks(course, origin, course.heights);
  ASSERT_EQ(chunks.size(), 1u);
  const engine::Mesh& m = chunks[0];
  EXPECT_EQ(m.positions.size(), 20u);
  EXPECT_EQ(m.indices.size(), 4u * 3u * 6u);
  EXPECT_FLOAT_EQ(m.positions[0].x, 1.0f);
  EXPECT_FLOAT_EQ(m.positions[0].y, 2.0f);
  EXPECT_FLOAT_EQ(m.positions[0].z, 1.0f);
  EXPECT_FLOAT_EQ(m.positions.back().x, 9.0f);
  EXPECT_FLOAT_EQ(m.positions.back().z, 7.0f);
  EXPECT_FLOAT_EQ(m.uvs[0].x, 0.1f);
  EXPECT_FLOAT_EQ(m.uvs[0].y, 0.125f);
  // With five vertices to a row, vertex 5 lies just south of vertex 0. The quad is split along the
  // diagonal from 1 to 5.
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 5, 1, 1, 5, 6}));
  // Front faces up: counter-clockwise seen from above.
  const glm::vec3 a = m.positions[0], b = m.positions[5], c = m.positions[1];
  EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
}

TEST(SceneTerrainBuild, NormalsFromNeighbourCells) {
  // West half at 10 m, east half at 12 m, cell size 1 m.
  Course course = flat_course(6, 3, 1.0, 0.0, 3.0, 1, 10.0f);
  for (std::uint64_t r = 0; r < 3; ++r) {
    for (std::uint64_t c = 3; c < 6; ++c) course.heights[r * 6 + c] = 12.0f;
  }
  const auto m = terrain_chunks(course, {}, course.heights)[0];
  const glm::vec3 n = m.normals[1 * 6 + 3];  // boundary column, middle row
  // The slope is taken across both neighbours: columns 2 and 4 differ by 2 m over 2 m, so the
  // gradient is 1 and n.x is about -0.707.
  const double gx = 2.0 / 2.0;
  EXPECT_NEAR(n.x, -gx / std::sqrt(1 + gx * gx), 1e-6);
  EXPECT_LT(n.x, 0.0f);  // leans west
  EXPECT_NEAR(n.z, 0.0, 1e-6);
  // A corner vertex lacks two neighbours; level ground around it must still give a normal straight
  // up.
  const glm::vec3 edge = m.normals[0];
  EXPECT_EQ(edge, glm::vec3(0.0f, 1.0f, 0.0f));
}

// The word counts anywhere in the string, even inside another word. A string that is not valid
// UTF-8 is ignored as a whole, so the detail stays on.
TEST(SceneTerrainBuild, DetailStrengthFromDebugWords) {
  EXPECT_EQ(detail_strength(std::nullopt), 1.0f);
  EXPECT_EQ(detail_strength("noshadow,nodetail"), 0.0f);
  EXPECT_EQ(detail_strength("xnodetailx"), 0.0f);
  EXPECT_EQ(detail_strength("noshadow"), 1.0f);
  const std::string broken = std::string("nodetail") + '\xff';
  EXPECT_EQ(detail_strength(broken), 1.0f);
}

TEST(SceneTerrainBuild, BuildSetsPayloadAndLowersWater) {
  Course course = flat_course(12, 12, 1.0, 0.0, 12.0, 1, 10.0f);
  for (std::uint64_t r = 3; r <= 8; ++r) {
    for (std::uint64_t c = 3; c <= 8; ++c) course.surface[r * 12 + c] = 6;
  }
  // The bodies come from the painted surface codes, so the water must be painted before this
  // search.
  const auto bodies = water::find_bodies(course);
  const Origin origin{0.0, 12.0, 0.0};
  const TerrainBuild low = build_terrain(course, origin, bodies, 0, "nodetail");
  EXPECT_FALSE(low.hex_tiling);
  EXPECT_EQ(low.params.grid, (std::array<float, 4>{12.0f, 12.0f, 1.0f, 0.0f}));
  EXPECT_EQ(low.params.fade, (std::array<float, 4>{40.0f, 250.0f, 900.0f, 0.0f}));
  EXPECT_EQ(low.params.tex, (std::array<float, 4>{}));
  for (const auto& l : low.params.layers) EXPECT_EQ(l, (std::array<float, 4>{1, 1, 1, 1}));
  ASSERT_EQ(low.chunks.size(), 1u);
  EXPECT_EQ(low.bed_heights.size(), 144u);
  EXPECT_EQ(low.detail.image.width, 512u);
  EXPECT_EQ(low.mow.image.width, 6u);
  EXPECT_EQ(low.surface.image.levels[0], course.surface);
  EXPECT_EQ(low.colour_map.width, 2u);

  // One chunk with step 1 numbers its vertices like the cells, so the same index reads both
  // arrays. That lets the test see that the mesh was made from the lowered bed heights and not
  // from the course's own.
  const std::size_t lake = 5 * 12 + 5, land = 0;
  EXPECT_LT(low.bed_heights[lake], 10.0f);
  EXPECT_EQ(low.bed_heights[land], 10.0f);
  EXPECT_FLOAT_EQ(low.chunks[0].positions[lake].y, low.bed_heights[lake]);
  EXPECT_FLOAT_EQ(low.chunks[0].positions[land].y, 10.0f);

  for (std::uint8_t q : {1, 2, 3}) {
    EXPECT_TRUE(build_terrain(course, origin, bodies, q, std::nullopt).hex_tiling);
  }
  EXPECT_EQ(build_terrain(course, origin, bodies, 2, std::nullopt).params.grid[3], 1.0f);
}

TEST(SceneTerrainBuild, OrthophotoFlagReachesFade) {
  testing::ScratchDir dir;
  Course course = flat_course(4, 4, 1.0, 0.0, 4.0, 1);
  course.folder = dir.path;
  // 4 × 4 pixels of four channels need 64 samples. The package names the image relative to the
  // course's folder, which is why the folder is pointed at the scratch directory.
  testing::write_png(dir.path / "o.png", 4, 4, 4, 8, std::vector<std::uint16_t>(64, 90));
  course.package.terrain.ortho = "o.png";
  const auto build = build_terrain(course, {}, water::find_bodies(course), 2, std::nullopt);
  EXPECT_EQ(build.params.fade[3], 1.0f);
}

}  // namespace
}  // namespace quorvane::scene::terrain
