/*
 * Checks the label text built from a lobby player and the picking of member names by their
 * protocol entry.
 */
#include "quorvane/online/rows.hpp"

#include <gtest/gtest.h>

namespace quorvane::online {
namespace {

TEST(OnlineRows, LobbyLabelAndMembersOnAnotherVersion) {
  EXPECT_EQ(lobby_player_label(PlayerSetup{.name = "Alice"}), "Alice · index 0.0");
  EXPECT_EQ(lobby_player_label(PlayerSetup{.name = "Bo", .handicap = 12}), "Bo · index 12.0");
  const std::vector<relay::PeerInfo> members = {{7, "Zoé"}, {9, "Luc"}, {11, "Luc"}, {12, "Ana"}};
  Net net;
  EXPECT_TRUE(collect_listed_names(members, net).empty());
  net.protocols = {{7, 2}, {9, 0}, {11, 1}};
  // Entry 2 is passed over, 0 and 1 are listed, and 12 has no entry; both Lucs stay.
  EXPECT_EQ(collect_listed_names(members, net), (std::vector<std::string>{"Luc", "Luc"}));
}

}  // namespace
}  // namespace quorvane::online
