// Tee colours from tags, and stroke-index completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lindoveau/infer_colours.hpp"

namespace lindoveau::infer {
namespace {

// Keys are tried in turn. A golf:tee of yes or an empty tee names no colour and lets a later key
// answer, while golf:tee=rouge wins over colour=blue. A word that is not translated comes back in
// lower case, as Weiß gives weiß, and golf:tee=no alone gives no colour.
TEST(TeeTagColour, KeysAliasesAndFolding) {
  struct Case {
    osm::Tags tags;
    std::optional<std::string> colour;
  };
  const Case cases[] = {
      {{{"golf:tee", "yes"}, {"colour", "Bleue"}}, "blue"},
      {{{"tee", "Blanc"}}, "white"},
      {{{"colour", "#FFFF00"}}, "yellow"},
      {{{"colour", "Weiß"}}, "weiß"},
      {{{"tee", "championship"}}, "championship"},
      {{{"golf:tee", "no"}}, std::nullopt},
      {{{"color", "  Doré "}}, "gold"},
      {{{"tee", ""}, {"color", "Grün"}}, "green"},
      {{{"golf:tee", "rouge"}, {"colour", "blue"}}, "red"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tee_tag_colour(c.tags), c.colour);
}

// Builds a hole with one unnamed tee of the given length. The hazard list repeats index 1, as the
// tests need just its size, and handicap_source keeps its default.
InferredHole hole_of(double length, std::uint32_t par, std::size_t hazards = 0,
                     std::optional<std::uint32_t> handicap = std::nullopt) {
  InferredHole h;
  h.tees.push_back({"", std::nullopt, {}, length, vask::Provenance::Osm});
  h.par = par;
  h.hazards.assign(hazards, 1);
  h.handicap = handicap;
  return h;
}

TEST(StrokeIndexes, EighteenHolesSplitOddEven) {
  std::vector<InferredHole> holes;
  // Lengths run from 300 to 351 m without a tie, so the two holes lengthened below stand clear of
  // the others.
  for (int i = 0; i < 18; ++i) holes.push_back(hole_of(300.0 + 3.0 * i, 4));
  holes[4].tees[0].length_m = 450.0;   // hardest of the front nine
  holes[12].tees[0].length_m = 460.0;  // hardest of the back nine
  fill_stroke_indexes(holes);
  std::set<std::uint32_t> front, back;
  for (int i = 0; i < 9; ++i) front.insert(*holes[i].handicap);
  for (int i = 9; i < 18; ++i) back.insert(*holes[i].handicap);
  EXPECT_EQ(front, (std::set<std::uint32_t>{1, 3, 5, 7, 9, 11, 13, 15, 17}));
  EXPECT_EQ(back, (std::set<std::uint32_t>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
  // The longest hole of the course is on the back nine, yet it gets 2: the odd indexes stay with
  // the front nine.
  EXPECT_EQ(holes[4].handicap, 1u);
  EXPECT_EQ(holes[12].handicap, 2u);
  EXPECT_EQ(holes[0].handicap_source, vask::Provenance::Estimated);
}

TEST(StrokeIndexes, MissingOneKeepsMapped) {
  std::vector<InferredHole> holes;
  // Holes 0 to 7 carry 1 to 8, which leaves 9 as the one free index.
  for (std::uint32_t i = 0; i < 9; ++i) holes.push_back(hole_of(300.0, 4, 0, i < 8 ? std::optional(i + 1) : std::nullopt));
  fill_stroke_indexes(holes);
  EXPECT_EQ(holes[8].handicap, 9u);
  EXPECT_EQ(holes[8].handicap_source, vask::Provenance::Estimated);
  EXPECT_EQ(holes[0].handicap_source, vask::Provenance::Osm);
}

TEST(StrokeIndexes, DuplicateClearsAllAndTooManyHolesUntouched) {
  std::vector<InferredHole> holes;
  for (int i = 0; i < 12; ++i) holes.push_back(hole_of(200.0 + i, 4, 0, (i == 2 || i == 7) ? std::optional(5u) : std::nullopt));
  fill_stroke_indexes(holes);
  std::vector<std::uint32_t> got;
  for (const auto& h : holes) {
    got.push_back(*h.handicap);
    // Holes 2 and 7 are Estimated as well, so neither mapped 5 was kept.
    EXPECT_EQ(h.handicap_source, vask::Provenance::Estimated);
  }
  std::sort(got.begin(), got.end());
  for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(got[i], i + 1);
  EXPECT_EQ(holes[11].handicap, 1u);  // the longest

  std::vector<InferredHole> twenty(20, hole_of(300.0, 4));
  fill_stroke_indexes(twenty);
  for (const auto& h : twenty) EXPECT_FALSE(h.handicap);
}

TEST(StrokeIndexes, DifficultyCountsHazards) {
  std::vector<InferredHole> holes{hole_of(520.0, 5), hole_of(400.0, 4, 2)};
  EXPECT_NEAR(hole_difficulty(holes[1]), 1.191, 1e-3);
  EXPECT_NEAR(hole_difficulty(holes[0]), 1.106, 1e-3);
  // The order lists hole positions, hardest first: two hazards lift the 400 m par 4 to 1.191,
  // above the 1.106 of a par 5 that is 120 m longer.
  EXPECT_EQ(difficulty_order(holes, {0, 1}), (std::vector<std::size_t>{1, 0}));
}

}  // namespace
}  // namespace lindoveau::infer
