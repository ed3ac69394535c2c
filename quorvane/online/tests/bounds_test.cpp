// What a peer may send: bags bounded to the club table, a shot's club read
// as the code every game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quorvane/online/bounds.hpp"

namespace quorvane::online {
namespace {

TEST(OnlineBounds, BagsHoldClubCodesWithFiniteCarries) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<BagClub> bag;
    bool sound;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{{"DR", 230.0}, {" pw ", 110.0}, {"lw", 60.0}}, true},  // any case, blanks around
      {std::vector<BagClub>(27, BagClub{"I7", 140.0}), true},
      {std::vector<BagClub>(28, BagClub{"I7", 140.0}), false},  // more than the club table
      {{{"DR", 230.0}, {"XX", 100.0}}, false},
      {{{std::string(1'000'000, 'D'), 230.0}}, false},
      {{{"DR", inf}}, false},
      {{{"DR", std::nan("")}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!bag_fault(c.bag).has_value(), c.sound) << c.bag.size() << " clubs";
    // What this game sends is always taken by the others.
    EXPECT_FALSE(bag_fault(sendable_bag(c.bag)));
  }
  EXPECT_EQ(sendable_bag({{" pw ", 110.0}, {"XX", 1.0}, {"PW", 100.0}, {"DR", inf}, {"i7", 140.0}}),
            (std::vector<BagClub>{{"PW", 110.0}, {"I7", 140.0}}));

  std::vector<PlayerSetup> players(2);
  players[1].bag = {{"DR", 230.0}, {"XX", 1.0}};
  EXPECT_EQ(roster_fault(players), "joueur 2 : un club du sac n'est pas un code de club");
  players[1].bag.clear();
  EXPECT_FALSE(roster_fault(players));
}

TEST(OnlineBounds, AShotsClubIsPlayedAsItsCode) {
  EXPECT_EQ(played_club("I7"), "I7");
  EXPECT_EQ(played_club(" sw "), "SW");
  EXPECT_EQ(played_club("XX"), "DR");
  EXPECT_EQ(played_club(""), "DR");
  EXPECT_EQ(played_club(std::string(1'000'000, 'P') + "T"), "DR");
}

}  // namespace
}  // namespace quorvane::online
