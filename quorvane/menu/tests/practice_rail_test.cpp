#include <gtest/gtest.h>

#include "quorvane/menu/pages.hpp"

namespace quorvane::menu {
namespace {

TEST(MenuPracticeRail, OrderAndKeys) {
  std::vector<int> modes;
  for (const auto& item : practice_rail_items()) modes.push_back(item.mode);
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 9, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(practice_rail_items()[3].title, "Mesure du sac");

  EXPECT_EQ(practice_rail_nav(9, false, true), 3);   // Down from "Mesure du sac": "Ladder"
  EXPECT_EQ(practice_rail_nav(3, true, false), 9);   // and back up
  EXPECT_EQ(practice_rail_nav(0, true, false), 0);   // Up on the first row stays
  EXPECT_EQ(practice_rail_nav(8, false, true), 8);   // Down on the last row stays
  EXPECT_EQ(practice_rail_nav(42, false, true), 1);  // an unlisted mode counts as the first row
  EXPECT_EQ(practice_rail_nav(1, true, true), 0);    // Up wins
  EXPECT_EQ(practice_rail_nav(4, false, false), 4);

  EXPECT_FALSE(practice_mode_is_challenge(9));
  EXPECT_TRUE(practice_mode_is_challenge(3));
  EXPECT_FLOAT_EQ(practice_rail_row_height(0, 740), 62.0f);
  EXPECT_FLOAT_EQ(practice_rail_row_height(0, 600), 49.6f);
  EXPECT_FLOAT_EQ(practice_rail_row_height(0, 300), 40.0f);
}

}  // namespace
}  // namespace quorvane::menu
