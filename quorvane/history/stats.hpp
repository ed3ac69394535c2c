// A round's results for the history: each player's statistics over the
// logged shots, the player records of a saved round, the labels of the saved
// rounds list and the playing-index estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/history/load.hpp"
#include "quorvane/history/records.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline history {

// Statistics of player `player` over the round's logged shots. The index
// must be a player of the round and every score list must have one entry
// per hole (aborts otherwise).
PlayerStats round_stats(const RoundRes& round, std::span<const ShotLog> shots, std::size_t player);

// The record of player `player`: name, handicap, scores, total, score
// against par over the holes with a score, and statistics.
PlayerRecord player_record_of(const RoundRes& round, std::span<const ShotLog> shots, std::size_t player);

// One record per player of the round, in player order.
std::vector<PlayerRecord> player_records(const RoundRes& round, std::span<const ShotLog> shots);

// "<name> <total> (<to par>)" per record; to par as "+13", "-2" or "E".
std::vector<std::string> player_result_labels(std::span<const PlayerRecord> players);

struct IndexEstimate {
  double mean = 0.0;
  std::uint64_t count = 0;
  friend bool operator==(const IndexEstimate&, const IndexEstimate&) = default;
};

// From the newest 18-hole stroke-play rounds where the player (name compared
// byte for byte) has a score on every hole, at most 30 of them: the mean of
// the six lowest scores against par and the number of rounds taken. None
// with fewer than 3 rounds.
std::optional<IndexEstimate> index_estimate(std::span<const SavedRound> rounds, std::string_view name);

}  // namespace quorvane::history
