// Tree placement from mapped trees, tree rows, woods and canopy heights.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/tree_placement.hpp"

namespace lindoveau::vegetation {
namespace {

// Places the south-west corner at (0, 0): the top edge is at y = h × cell and rows run southwards,
// so with 1 m cells row r has its centre at y = h - r - 0.5.
raster::GridSpec spec(std::uint64_t w, std::uint64_t h, double cell = 1.0) { return {w, h, cell, 0.0, double(h) * cell}; }
raster::FloatGrid flat(std::uint64_t w, std::uint64_t h, float z, double cell = 1.0) {
  return {std::vector<float>(w * h, z), spec(w, h, cell)};
}
raster::ByteGrid codes(std::uint64_t w, std::uint64_t h, std::uint8_t v, double cell = 1.0) {
  return {std::vector<std::uint8_t>(w * h, v), spec(w, h, cell)};
}

// A number may be followed by " m", even repeated, but "15m" without the space does not parse and
// gives the default of 12. The crown radius is a fifth of the height, kept between 1.5 and 8: 3
// gives 0.6, raised to 1.5, and 50 gives 10, cut to 8.
TEST(Trees, HeightTagAndCrown) {
  const std::pair<const char*, double> cases[] = {{"15 m", 15}, {"15", 15}, {"15 m m", 15}, {"15m", 12}, {"grand", 12}};
  for (const auto& [tag, h] : cases) EXPECT_EQ(mapped_tree_height({{"height", tag}}), h) << tag;
  EXPECT_EQ(mapped_tree_height({}), 12.0);
  EXPECT_EQ(crown_radius(3), 1.5);
  EXPECT_DOUBLE_EQ(crown_radius(20), 4.0);
  EXPECT_EQ(crown_radius(50), 8.0);
}

// Of three trees one remains: the second stands on the green cell and the third is off the grid.
// The grid's code 2 does not stop a mapped tree.
TEST(Trees, MappedTreesAvoidGreensNotFairways) {
  auto heights = flat(100, 100, 20.25f);
  auto surface = codes(100, 100, 2);
  surface.values[50 * 100 + 10] = 3;  // green cell at x 10.x, y 49.x
  features::Features f;
  f.trees.push_back({{30.123, 40.456}, {}, {{"height", "20 m"}}});
  f.trees.push_back({{10.5, 49.5}, {}, {}});
  f.trees.push_back({{150, 40}, {}, {}});  // outside the grid
  const auto trees = plant_trees(f, heights, surface);
  ASSERT_EQ(trees.size(), 1u);
  // Coordinates are rounded to the centimetre and the third one is the ground height under the
  // tree.
  EXPECT_EQ(trees[0].position, (vask::Point3{30.12, 40.46, 20.25}));
  EXPECT_EQ(trees[0].height, 20.0);
  EXPECT_EQ(trees[0].crown_radius, 4.0);
  EXPECT_EQ(trees[0].kind, "tree");
  EXPECT_EQ(trees[0].source, vask::Provenance::Osm);
}

// A segment of 7.9 m is too short for two trees and gets one at its middle, 10 + 3.95.
TEST(Trees, TreeRows) {
  const auto heights = flat(100, 100, 0.0f);
  const auto surface = codes(100, 100, 1);
  features::Features f;
  features::LineFeature row;
  row.element = {osm::OsmKind::Way, 42};
  row.points = {{10, 10}, {17.9, 10}};
  f.tree_rows.push_back(row);
  auto trees = plant_trees(f, heights, surface);
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_EQ(trees[0].position.x, 13.95);

  // Each segment is planted on its own from end to end: 8 m gives x 10 and 18, 20 m gives 18, 28
  // and 38. Index 3 is therefore 28.
  f.tree_rows[0].points = {{10, 10}, {18, 10}, {38, 10}};
  trees = plant_trees(f, heights, surface);
  ASSERT_EQ(trees.size(), 5u);  // 2 + 3, the shared vertex twice
  for (const auto& t : trees) {
    EXPECT_GE(t.height, 9.0);
    EXPECT_LT(t.height, 17.0);
    EXPECT_EQ(t.source, vask::Provenance::Procedural);
  }
  EXPECT_EQ(trees[3].position.x, 28.0);
  // Same heights whatever else is mapped.
  f.trees.push_back({{50, 50}, {}, {}});
  const auto again = plant_trees(f, heights, surface);
  // Mapped trees come first in the result, so those of the row move up by one.
  for (std::size_t i = 0; i < trees.size(); ++i) EXPECT_EQ(again[i + 1].height, trees[i].height);
}

// The strip of code 2 in columns 20 to 29 must stay bare, whereas a mapped tree may stand on that
// code. The wood is 80 m wide on a 60 m grid, so its eastern part must give no trees.
TEST(Trees, WoodsSkipFairwayAndOutsideGrid) {
  const auto heights = flat(60, 60, 5.0f);
  auto surface = codes(60, 60, 9);
  for (std::uint64_t r = 0; r < 60; ++r) {
    for (std::uint64_t c = 20; c < 30; ++c) surface.values[r * 60 + c] = 2;
  }
  features::Features f;
  features::AreaFeature wood;
  wood.element = {osm::OsmKind::Way, 7};
  wood.outer.push_back({{0, 0}, {80, 0}, {80, 60}, {0, 60}});  // reaches past the grid
  f.woods.push_back(wood);
  const auto trees = plant_trees(f, heights, surface);
  EXPECT_GT(trees.size(), 30u);
  for (const auto& t : trees) {
    EXPECT_FALSE(t.position.x >= 20 && t.position.x < 30) << t.position.x;
    EXPECT_LE(t.position.x, 60.0);
    EXPECT_GE(t.height, 10.0);
    EXPECT_LT(t.height, 22.0);
  }
}

// 61 m is too high for a tree and 2.9 m too low, so both peaks are dropped. The two equal
// neighbours of 12 m must give one tree, at the first cell: column 10 is x 10.5, row 10 of 20 is y
// 9.5.
TEST(Trees, Canopy) {
  const auto heights = flat(20, 20, 1.0f);
  const auto surface = codes(20, 20, 1);
  auto canopy = flat(20, 20, NAN);
  canopy.values[2 * 20 + 2] = 61.0f;
  canopy.values[2 * 20 + 15] = 2.9f;
  canopy.values[10 * 20 + 10] = 12.0f;
  canopy.values[10 * 20 + 11] = 12.0f;
  auto trees = trees_from_canopy(canopy, heights, surface);
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_EQ(trees[0].position, (vask::Point3{10.5, 9.5, 1.0}));
  EXPECT_EQ(trees[0].source, vask::Provenance::Lidar);

  // 10 m crowns suppress within 2 cells, not 3.
  auto two = flat(20, 20, NAN);
  // A 10 m tree has a crown of 2 m, thus 2 cells. At 3 cells apart both peaks stay; moved to 2
  // cells, the 10.5 m one removes the other.
  two.values[5 * 20 + 5] = 10.0f;
  two.values[5 * 20 + 8] = 10.5f;
  EXPECT_EQ(trees_from_canopy(two, heights, surface).size(), 2u);
  two.values[5 * 20 + 7] = 10.5f;
  two.values[5 * 20 + 8] = NAN;
  EXPECT_EQ(trees_from_canopy(two, heights, surface).size(), 1u);
}

// The list is filled to the limit beforehand, and the point lies inside the grid, so the limit
// alone can stop the tree from being added.
TEST(Trees, LimitHolds) {
  const auto heights = flat(4, 4, 0.0f);
  const auto surface = codes(4, 4, 1);
  std::vector<vask::TreeInstance> trees(max_trees);
  place_tree({heights, surface}, 1.0, 1.0, 10.0, vask::Provenance::Osm, trees);
  EXPECT_EQ(trees.size(), max_trees);
}

}  // namespace
}  // namespace lindoveau::vegetation
