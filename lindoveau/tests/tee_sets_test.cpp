// Course-wide tee sets.
#include <gtest/gtest.h>

#include "lindoveau/tee_sets.hpp"

namespace lindoveau::extras {
namespace {

// Builds a hole whose tees shrink by 20 m from one index to the next: three colours with the
// default start give 400, 380 and 360. Index 0 is thus the longest tee, which the position checks
// below rely on.
infer::HolePlan hole(std::vector<std::optional<std::string>> colours, double first = 400) {
  infer::HolePlan h;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    h.tees.push_back({"", colours[i], {}, first - 20.0 * double(i), vask::Provenance::Osm});
  }
  return h;
}

// White and yellow each appear on 10 of 18 holes, enough for the sets to take their names from the
// colours. The third tee has no colour anywhere and yields no set. On the 8 uncoloured holes a set
// takes the tee at its usual relative position: yellow is index 1 of 0 to 2, so 0.5, which is
// index 1 again.
TEST(TeeSets, ColourGrouping) {
  std::vector<infer::HolePlan> holes;
  for (int i = 0; i < 10; ++i) holes.push_back(hole({"white", "yellow", std::nullopt}));
  for (int i = 0; i < 8; ++i) holes.push_back(hole({std::nullopt, std::nullopt, std::nullopt}));
  const auto sets = tee_sets(holes);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].name, "white");
  EXPECT_EQ(sets[0].color, "white");
  EXPECT_EQ(sets[1].name, "yellow");
  EXPECT_EQ(sets[0].holes[17], 0u);  // mean fraction 0
  EXPECT_EQ(sets[1].holes[17], 1u);  // mean fraction 0.5
  // 400 m is the longest tee of each hole, so this sum is reached only if the set holds index 0 on
  // all 18 holes, coloured or not.
  EXPECT_DOUBLE_EQ(sets[0].total_length_m, 18 * 400.0);
}

TEST(TeeSets, ByPosition) {
  std::vector<infer::HolePlan> holes;
  for (int i = 0; i < 8; ++i) holes.push_back(hole({"blue", std::nullopt, "red"}));
  for (int i = 0; i < 10; ++i) holes.push_back(hole({std::nullopt, std::nullopt, std::nullopt}));
  auto sets = tee_sets(holes);
  ASSERT_EQ(sets.size(), 3u);
  const char* names[] = {"back", "middle", "forward"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sets[i].name, names[i]);
    EXPECT_EQ(sets[i].holes[0], i);
    EXPECT_FALSE(sets[i].color);  // 8 of 18 is under 60 %
  }

  // Seven tees a hole are reduced to five sets spread evenly over the indices 0 to 6: the middle
  // set has fraction 2/4, and 0.5 × 6 gives index 3.
  sets = tee_sets(std::vector<infer::HolePlan>(5, hole({std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt})));
  ASSERT_EQ(sets.size(), 5u);
  EXPECT_EQ(sets[4].name, "junior");
  EXPECT_EQ(sets[2].holes[0], 3u);
  sets = tee_sets(std::vector<infer::HolePlan>(3, hole({"white"})));
  ASSERT_EQ(sets.size(), 1u);
  // A lone tee without colour has no back or forward to be named after, hence its own name.
  sets = tee_sets(std::vector<infer::HolePlan>(3, hole({std::nullopt})));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name, "standard");
}

// White and blue each stand on 2 of 5 holes. Many coloured holes are not enough: a single colour
// must recur often enough, or the sets are named by position.
TEST(TeeSets, RareColoursFallBackToPositions) {
  std::vector<infer::HolePlan> holes;
  for (int i = 0; i < 2; ++i) holes.push_back(hole({"white", std::nullopt}));
  for (int i = 0; i < 2; ++i) holes.push_back(hole({std::nullopt, "blue"}));
  holes.push_back(hole({std::nullopt, std::nullopt}));
  const auto sets = tee_sets(holes);  // 4 of 5 holes coloured, no colour on half of them
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].name, "back");
  EXPECT_EQ(sets[1].name, "forward");
}

TEST(TeeSets, DuplicatesAndEmpty) {
  // One tee per hole, two colours on half the holes each: both sets pick
  // the same tees; only the first survives.
  std::vector<infer::HolePlan> holes{hole({"white"}), hole({"blue"})};
  auto sets = tee_sets(holes);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name, "white");
  // One hole without tees empties the whole result, since a set needs a tee on each hole.
  holes.push_back(infer::HolePlan{});
  EXPECT_TRUE(tee_sets(holes).empty());
  EXPECT_TRUE(tee_sets({}).empty());
}

}  // namespace
}  // namespace lindoveau::extras
