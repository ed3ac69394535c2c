// Two small pieces of the online screens: a lobby player's row (the host
// moves a player to another team) and the names of the room's members that
// run another version of the program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/online/session.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::online {

// "Alice · index 12.0".
std::string lobby_player_label(const PlayerSetup& player);

// The player's label; with teams shown, "équipe N" (a guest) or a team
// drop-down (the host) whose change is stored under (owner, number).
void lobby_player_row(const PlayerSetup& player, bool hosting, bool teams_shown, const relay::PeerInfo& owner,
                      std::uint64_t number, std::map<std::pair<PeerId, std::uint64_t>, std::uint64_t>& teams);

// The members whose version state is known and not 2 (same version), in
// member order.
std::vector<std::string> collect_listed_names(const std::vector<relay::PeerInfo>& members, const Net& net);

}  // namespace quorvane::online
