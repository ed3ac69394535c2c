// What a peer may send, bounded to what the records define: the bags of a
// roster (club codes of the club table, finite carries), a shot's club code,
// and the length of one relay line. A peer that goes past them gets its
// roster refused, its texts cut; this game never sends a line the relay
// would cut it for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "openconnect/club_code.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::online {

// The longest line the relay takes from a member, its line feed included (a
// WebSocket message is the line without it): one byte more and the relay
// cuts the sender.
inline constexpr std::size_t relay_line_limit = 1024 * 1024;

// A bag holds no more entries than the club table has codes.
inline constexpr std::size_t max_bag_clubs = openconnect::ClubCode::COUNT;

// Why a received bag is refused: more entries than the club table, an entry
// that is no club code, or a carry that is not a finite number. None when
// it is sound.
std::optional<std::string> bag_fault(const std::vector<BagClub>& bag);

// The bag as this game sends it: its entries that name a club code (written
// as the code), with a finite carry, the first of each code. Another game
// never refuses it.
std::vector<BagClub> sendable_bag(const std::vector<BagClub>& bag);

// Why a received roster is refused (the first player's bag at fault, named
// with its player's position), or none.
std::optional<std::string> roster_fault(const std::vector<PlayerSetup>& players);

// A received shot's club as every game plays it: the code it names (any case,
// blanks around), or "DR" when it names none.
std::string played_club(std::string_view club);

}  // namespace quorvane::online
