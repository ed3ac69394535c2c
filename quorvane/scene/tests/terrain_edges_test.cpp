// The underlay and base codes and the outline masks of the terrain's drawn
// surfaces, and
// the ground image the water shader reads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/terrain_edges.hpp"
#include "quorvane/scene/water_ground.hpp"

namespace quorvane::scene::terrain {
namespace {

using testing::flat_course;
using testing::paint;

// Reads a row-major code grid at row r and column k. Row 0 is the north edge, so in the tests a
// row counts down while y counts up.
std::uint8_t code(const std::vector<std::uint8_t>& g, const Course& c, std::uint64_t r, std::uint64_t k) {
  return g[r * c.width + k];
}

// Each later paint overwrites the earlier ones, so the order matters: the green must come after
// its fringe.
TEST(SceneTerrainEdges, OutlinedCellsTakeTheNearestOtherSurface) {
  // Fairway on the west half, rough on the east; a bunker straddles the
  // boundary, a green with its fringe sits in the fairway.
  Course c = flat_course(20, 10, 1.0, 0.0, 10.0, 1);
  paint(c, 2, [](double x, double) { return x < 10.0; });
  paint(c, 5, [](double x, double y) { return x > 7.0 && x < 13.0 && y > 6.0; });
  paint(c, 8, [](double x, double y) { return x > 1.0 && x < 6.0 && y < 5.0; });
  paint(c, 3, [](double x, double y) { return x > 2.0 && x < 5.0 && y < 4.0; });
  const std::vector<std::uint8_t> u = underlay_codes(c);
  for (std::uint8_t v : u) EXPECT_FALSE(is_overlay_code(v)) << int(v);
  // This cell is two columns from the fairway at column 6 but five from the rough at column 13, so
  // the fairway wins.
  EXPECT_EQ(code(u, c, 1, 8), 2) << "bunker cell beside the fairway";
  EXPECT_EQ(code(u, c, 1, 11), 1) << "bunker cell beside the rough";
  // The ring around the green is an outlined surface too, so the search has to pass over it to
  // reach the fairway.
  EXPECT_EQ(code(u, c, 8, 3), 2) << "green inside the fairway";
  EXPECT_EQ(code(u, c, 5, 15), 1) << "plain cells keep their code";
}

// With no plain cell anywhere there is nothing near to copy, and code 1 is the fallback.
TEST(SceneTerrainEdges, GridWithOnlyOutlinedSurfacesLiesOnRough) {
  const Course c = flat_course(4, 3, 1.0, 0.0, 3.0, 3);
  for (std::uint8_t v : underlay_codes(c)) EXPECT_EQ(v, 1);
}

TEST(SceneTerrainEdges, MasksAreBlurredOnceAndFringeIncludesTheGreen) {
  Course c = flat_course(9, 9, 1.0, 0.0, 9.0, 1);
  paint(c, 5, [](double x, double y) { return x > 3.0 && x < 6.0 && y > 3.0 && y < 6.0; });  // 3x3 bunker
  paint(c, 3, [](double x, double y) { return x < 1.0 && y < 1.0; });                        // green corner
  const std::vector<std::uint8_t> m = edge_masks(c);
  // Four bytes per cell: bunker, path, green, and fringe together with green.
  auto at = [&](std::uint64_t r, std::uint64_t k, int ch) { return int(m[(r * 9 + k) * 4 + ch]); };
  EXPECT_EQ(at(4, 4, 0), 255) << "middle of the bunker";
  // The blur weighs a cell 0.5 and its neighbours 0.25 each, along rows and then columns. A bunker
  // corner keeps 0.75 both ways: 0.5625 × 255 = 143.
  EXPECT_EQ(at(3, 3, 0), 143) << "corner: 0.75 x 0.75";
  EXPECT_EQ(at(2, 4, 0), 64) << "next to an edge: 0.25";
  EXPECT_EQ(at(2, 2, 0), 16) << "diagonal: 0.25 x 0.25";
  EXPECT_EQ(at(0, 0, 0), 0);
  EXPECT_EQ(at(4, 4, 1), 0) << "no path";
  // The green at the grid's corner is clamped there: 0.75 x 0.75.
  EXPECT_EQ(at(8, 0, 2), 143);
  EXPECT_EQ(at(8, 0, 3), 143) << "the fringe mask holds the green";
  EXPECT_EQ(at(8, 0, 0), 0);
}

// Base codes go one step further than the underlay: fairway, tee and woods are replaced too, and
// their shapes are kept in the field masks instead. The tee is painted after the fairway and takes
// the column where they overlap.
TEST(SceneTerrainEdges, FieldCellsLieOnTheNearestPlainSurface) {
  // Rough with woods along the north edge; a fairway crosses the grid with
  // a tee at its west end, a green at its east end and a bunker in it.
  Course c = flat_course(20, 10, 1.0, 0.0, 10.0, 1);
  paint(c, 9, [](double, double y) { return y > 8.0; });
  paint(c, 2, [](double x, double y) { return x > 3.0 && x < 17.0 && y > 3.0 && y < 7.0; });
  paint(c, 4, [](double x, double y) { return x > 1.0 && x < 4.0 && y > 4.0 && y < 6.0; });
  paint(c, 3, [](double x, double y) { return x > 14.0 && x < 17.0 && y > 4.0 && y < 6.0; });
  paint(c, 5, [](double x, double y) { return x > 8.0 && x < 10.0 && y > 4.0 && y < 6.0; });
  const std::vector<std::uint8_t> b = base_codes(c);
  for (std::uint8_t v : b) {
    EXPECT_FALSE(is_overlay_code(v)) << int(v);
    EXPECT_FALSE(is_field_code(v)) << int(v);
  }
  const std::vector<std::uint8_t> m = field_masks(c);
  auto at = [&](std::uint64_t r, std::uint64_t k, int ch) { return int(m[(r * 20 + k) * 4 + ch]); };
  EXPECT_EQ(at(5, 9, 0), 255) << "the fairway runs on under its bunker";
  // The green's easternmost cells lie as near to the rough as to the fairway, so only a lower
  // bound is asked for. Even if both went to rough, the mask here would be 0.8125 × 255 = 207.
  EXPECT_GT(at(5, 15, 0), 191) << "and under its green";
  // Both neighbours along the row are tee, but the row to the south is not: 1 × 0.75 × 255 = 191.
  EXPECT_EQ(at(5, 2, 1), 191) << "the tee, its south edge a row away: 0.75";
  EXPECT_EQ(at(5, 1, 0), 0) << "the tee is not fairway";
  EXPECT_EQ(at(0, 10, 2), 255) << "the woods";
  EXPECT_EQ(at(2, 10, 2), 64) << "beside the woods' edge: 0.25";
  EXPECT_EQ(at(5, 10, 3), 0) << "the fourth channel is unused";
  EXPECT_EQ(field_image(c).image.format, engine::ImageFormat::Rgba8Unorm);
  // Codes must not be blended: halfway between rough 1 and woods 9 would read as 5, a bunker.
  EXPECT_EQ(base_code_image(c).sampler.mag, engine::FilterMode::Nearest);
}

// Even with no plain cell to copy, the field itself is not lost: its mask stays full over all
// twelve cells.
TEST(SceneTerrainEdges, GridOfFieldSurfacesAloneLiesOnRough) {
  const Course c = flat_course(4, 3, 1.0, 0.0, 3.0, 2);
  for (std::uint8_t v : base_codes(c)) EXPECT_EQ(v, 1);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(field_masks(c)[i * 4], 255);
}

// One row is enough, because the repeated edge leaves the blur across rows without effect. Column
// 1 has one water neighbour and gets 0.25, column 2 lacks one and gets 0.75.
TEST(SceneTerrainEdges, WaterMaskIsTheWaterCellsBlurred) {
  Course c = flat_course(6, 1, 1.0, 0.0, 1.0, 1);
  paint(c, 6, [](double x, double) { return x > 2.0; });  // columns 2..5
  EXPECT_EQ(water_mask(c), (std::vector<std::uint8_t>{0, 64, 191, 255, 255, 255}));
  const Texture t = water_mask_image(c);
  EXPECT_EQ(t.image.format, engine::ImageFormat::R8Unorm);
  // A mask, unlike a code, may be interpolated, and that gives a smooth shoreline between cell
  // centres.
  EXPECT_EQ(t.sampler.mag, engine::FilterMode::Linear);
}

// The image must take the same cells as the terrain mesh at this step, so 5 × 4 cells with step 2
// give 3 × 2 heights. Each bed height is 50 plus its index, which shows the cell it came from:
// index 10 holds 60, less the origin's 40, gives 20.
TEST(SceneWaterGround, OneHeightPerMeshVertexInSceneMetres) {
  Course c = flat_course(5, 4, 0.5, 100.0, 200.0, 1);
  std::vector<float> beds(20);
  for (std::size_t i = 0; i < beds.size(); ++i) beds[i] = 50.0f + static_cast<float>(i);
  const Origin o{101.0, 199.0, 40.0};
  const Texture t = water::ground_image(c, o, beds, 2);
  ASSERT_EQ(t.image.format, engine::ImageFormat::R32Sfloat);
  ASSERT_EQ(t.image.width, 3u);
  ASSERT_EQ(t.image.height, 2u);
  std::vector<float> got(6);
  // The level is stored as raw bytes, so the floats are copied out rather than read in place.
  std::memcpy(got.data(), t.image.levels[0].data(), 6 * sizeof(float));
  // Rows 0 and 2, columns 0, 2, 4.
  EXPECT_EQ(got, (std::vector<float>{10, 12, 14, 20, 22, 24}));
  const auto m = water::ground_mapping(c, o, 2);
  // First vertex: the centre of cell (0, 0), x = 100.25 - 101, z = -(199.75 - 199).
  EXPECT_FLOAT_EQ(m[0], -0.75f);
  EXPECT_FLOAT_EQ(m[1], -0.75f);
  // The last two values are the distance between samples: two cells of 0.5 m.
  EXPECT_FLOAT_EQ(m[2], 1.0f);
  EXPECT_FLOAT_EQ(m[3], 1.0f);
}

}  // namespace
}  // namespace quorvane::scene::terrain
