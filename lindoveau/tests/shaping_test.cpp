// Water flattening, watercourse lowering and bunker digging.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/shaping.hpp"

namespace lindoveau::shaping {
namespace {

// Height and surface rasters that share one grid spec, stored row by row from the north. Cells
// start as surface code 1 at height z. The tests mark water with code 6 and bunkers with code 5.
struct Grids {
  raster::FloatGrid heights;
  raster::ByteGrid surface;
  std::uint64_t w;
  Grids(std::uint64_t w_, std::uint64_t h, double cell, float z) : w(w_) {
    const raster::GridSpec s{w_, h, cell, 0.0, double(h) * cell};
    heights = {std::vector<float>(w_ * h, z), s};
    surface = {std::vector<std::uint8_t>(w_ * h, 1), s};
  }
  // Fills columns c0 to c1 and rows r0 to r1, with c1 and r1 excluded: fill(10, 10, 50, 50) covers
  // 40 x 40 cells.
  void fill(std::uint64_t c0, std::uint64_t r0, std::uint64_t c1, std::uint64_t r1, std::uint8_t code, float z) {
    for (std::uint64_t r = r0; r < r1; ++r) {
      for (std::uint64_t c = c0; c < c1; ++c) {
        surface.values[r * w + c] = code;
        heights.values[r * w + c] = z;
      }
    }
  }
  float at(std::uint64_t c, std::uint64_t r) const { return heights.values[r * w + c]; }
};

TEST(Shaping, PondIsFlattened) {
  Grids g(60, 60, 0.5, 5.0f);
  g.fill(10, 10, 50, 50, 6, 7.0f);  // 20 m x 20 m
  for (std::uint64_t c = 0; c < 60; ++c) g.heights.values[9 * 60 + c] = 4.0f;  // low north shore
  const auto out = shape_terrain(g.heights, g.surface);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(out[0].level);
  EXPECT_EQ(out[0].cells.size(), 1600u);
  // 160 shore cells, 40 of them at 4 m: the 10th percentile is 4 m.
  EXPECT_NEAR(*out[0].level, 3.9, 1e-6);
  // The water lies 0.1 m below the chosen shore height: 4.0 - 0.1 = 3.9.
  EXPECT_FLOAT_EQ(g.at(30, 30), 3.9f);
}

TEST(Shaping, DitchIsLoweredNeverRaised) {
  Grids g(220, 20, 0.5, 0.0f);
  for (std::uint64_t r = 0; r < 20; ++r) {
    for (std::uint64_t c = 0; c < 220; ++c) g.heights.values[r * 220 + c] = 10.0f + 0.01f * float(c);
  }
  // By the measure 2 * area / perimeter this is 2 * 200 / 204, about 1.96 m wide, so it follows
  // its banks and gets no single level.
  g.fill(10, 8, 210, 12, 6, 20.0f);  // 2 m wide, 100 m long
  // This cell is already below the banks and has to keep its height.
  g.heights.values[9 * 220 + 100] = 0.0f;
  const auto out = shape_terrain(g.heights, g.surface);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].level);
  // The result is the bank height at column 88, 12 cells towards the low end, less 0.1 m: 10.88 -
  // 0.1 = 10.78.
  EXPECT_NEAR(g.at(100, 10), 10.0f + 0.01f * 88 - 0.1f, 1e-5);
  EXPECT_EQ(g.at(100, 9), 0.0f);
}

TEST(Shaping, WaterWithoutBankData) {
  Grids g(40, 40, 1.0, NAN);
  g.fill(5, 5, 35, 35, 6, 3.0f);  // wide: 2 * 900 / 120 = 15 m
  EXPECT_TRUE(shape_terrain(g.heights, g.surface).empty());
  // With no known bank height there is nothing to level to, so the water keeps its own height.
  EXPECT_EQ(g.at(10, 10), 3.0f);
}

TEST(Shaping, BunkerSizes) {
  Grids three(10, 10, 0.5, 1.0f);
  three.fill(2, 2, 5, 3, 5, 1.0f);
  // Three cells of 0.25 m² are too small to dig, while the four cells below, 1 m² in all, are
  // enough.
  EXPECT_EQ(dig_bunkers(three.heights, three.surface), 0u);

  Grids four(10, 10, 0.5, 1.0f);
  four.fill(2, 2, 4, 4, 5, 1.0f);
  EXPECT_EQ(dig_bunkers(four.heights, four.surface), 1u);
  // Edge cells (distance 1 cell, 0.25 m): t = 1/6.
  EXPECT_NEAR(four.at(2, 2), 1.0 - 0.25 / 36.0 * (3.0 - 1.0 / 3.0), 1e-6);
}

TEST(Shaping, BunkerDepthTest) {
  Grids deep(30, 30, 0.5, 1.0f);
  deep.fill(5, 5, 25, 25, 5, 0.8f);
  // A floor 0.2 m below its surroundings counts as already dug and stays as it is. At 0.1 m, as in
  // the next case, the full 0.25 m is still taken off: 0.9 - 0.25 = 0.65.
  EXPECT_EQ(dig_bunkers(deep.heights, deep.surface), 0u);
  EXPECT_EQ(deep.at(15, 15), 0.8f);

  Grids shallow(30, 30, 0.5, 1.0f);
  shallow.fill(5, 5, 25, 25, 5, 0.9f);
  EXPECT_EQ(dig_bunkers(shallow.heights, shallow.surface), 1u);
  EXPECT_NEAR(shallow.at(15, 15), 0.65f, 1e-6);
  EXPECT_NEAR(shallow.at(9, 15), 0.65f, 1e-6);  // 4 cells in: 1.75 m from the edge
  EXPECT_GT(shallow.at(5, 15), 0.85f);
}

TEST(Shaping, ShoreOrder) {
  // A single cell at (1, 1) of a 3 x 3 grid: west, east, north, south.
  std::vector<std::uint8_t> mask(9, 0);
  mask[4] = 1;
  const std::vector<std::size_t> cells{4};
  // Indices are row * 3 + column, so cell 4 has west 3, east 5, north 1 and south 7.
  EXPECT_EQ(shore_cells(cells, mask, 3, 3), (std::vector<std::size_t>{3, 5, 1, 7}));
}

}  // namespace
}  // namespace lindoveau::shaping
