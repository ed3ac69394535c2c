/*
 * What comes in is refused whole at its first fault, while what goes out is repaired by leaving
 * entries out; both sides rest on ClubCode::parse and on finite carries.
 */
#include "quorvane/online/bounds.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"

namespace quorvane::online {

std::optional<std::string> bag_fault(const std::vector<BagClub>& bag) {
  if (bag.size() > max_bag_clubs) return common::format("{} clubs dans le sac (au plus {})", bag.size(), max_bag_clubs);
  for (const BagClub& c : bag) {
    if (!openconnect::ClubCode::parse(c.club)) return std::string("un club du sac n'est pas un code de club");
    if (!std::isfinite(c.carry)) return std::string("une distance du sac n'est pas un nombre fini");
  }
  return std::nullopt;
}

std::vector<BagClub> sendable_bag(const std::vector<BagClub>& bag) {
  std::vector<BagClub> out;
  for (const BagClub& c : bag) {
    const auto code = openconnect::ClubCode::parse(c.club);
    if (!code || !std::isfinite(c.carry)) continue;
    const std::string text(code->text());
    // Compared on the parsed code's text, so two spellings of one code count as duplicates and the
    // first carry is kept.
    if (std::any_of(out.begin(), out.end(), [&](const BagClub& o) { return o.club == text; })) continue;
    out.push_back(BagClub{text, c.carry});
  }
  return out;
}

std::optional<std::string> roster_fault(const std::vector<PlayerSetup>& players) {
  for (std::size_t i = 0; i < players.size(); ++i) {
    // Positions are told from 1: a fault in players[0] reads "joueur 1".
    if (auto fault = bag_fault(players[i].bag)) return common::format("joueur {} : {}", i + 1, *fault);
  }
  return std::nullopt;
}

std::string played_club(std::string_view club) {
  // The parsed code's own text is returned, not the input, so peers that received different
  // spellings play the same club.
  const auto code = openconnect::ClubCode::parse(club);
  return std::string(code ? code->text() : openconnect::ClubCode::DR.text());
}

}  // namespace quorvane::online
