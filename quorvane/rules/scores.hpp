// What a round shows as its result: net scores, Stableford points, skins,
// match-play status, team scores, the standings lines and the scorecard.
// Everything here reads a round and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/rules/round.hpp"

namespace quorvane::inline rules {

// One side of a match: its name and its players.
struct MatchSide {
  std::string name;
  std::vector<std::size_t> members;
  friend bool operator==(const MatchSide&, const MatchSide&) = default;
};

struct ScoreRow {
  std::string label;
  std::vector<std::optional<std::string>> cells;  // one per hole
  std::vector<std::optional<std::int32_t>> vs_par;  // one per hole; all none when par means nothing
  std::string total;
  bool primary = true;  // a player, team or match row; false for the indented sub-rows
  friend bool operator==(const ScoreRow&, const ScoreRow&) = default;
};

struct Scorecard {
  std::string title;
  std::vector<std::uint32_t> numbers;
  std::vector<std::uint32_t> pars;
  std::vector<ScoreRow> rows;
  std::vector<std::string> standings;
  friend bool operator==(const Scorecard&, const Scorecard&) = default;
};

struct SkinsResult {
  bool won = false;
  std::size_t winner = 0;
  std::int32_t skins = 0;
  friend bool operator==(const SkinsResult&, const SkinsResult&) = default;
};

struct MatchStatus {
  std::string text;
  bool decided = false;
  friend bool operator==(const MatchStatus&, const MatchStatus&) = default;
};

// The recorded score less the handicap strokes received when handicap play is on.
std::optional<std::int32_t> net_score(const RoundRes& round, std::size_t player, std::size_t hole);
// Sum of (net score - par) over the recorded holes.
std::int64_t net_to_par(const RoundRes& round, std::size_t player);
// Sum of max(0, 2 + par - net) over the recorded holes.
std::int32_t stableford_points(const RoundRes& round, std::size_t player);
// Points of one recorded hole.
std::optional<std::int32_t> stableford_hole_points(const RoundRes& round, std::size_t player, std::size_t hole);

// A team's score on a hole: the best member net score (BestBall, Shamble), or
// the team's recorded score less its handicap strokes (Scramble, AlternateShot).
std::optional<std::int32_t> team_hole_score(const RoundRes& round, std::size_t team, std::size_t hole);

// The skins decided on hole `hole` (Skins only): ties carry the skin over.
SkinsResult skins_for_hole(const RoundRes& round, std::size_t hole);

// Match play: the two sides (none with fewer than 2 players or outside match play).
std::optional<std::pair<MatchSide, MatchSide>> match_sides(const RoundRes& round);
// Per hole: +1 side A won it, -1 side B, 0 halved, none not yet played by all.
std::vector<std::optional<std::int32_t>> match_hole_results(const RoundRes& round);
MatchStatus match_status(const RoundRes& round);

// The score panel's lines for the round's format.
std::vector<std::string> standings_lines(const RoundRes& round);
// The scorecard table.
Scorecard scorecard_rows(const RoundRes& round);

// "E", "+3", "-2".
std::string to_par_text(std::int64_t n);
// "3", "-2".
std::string signed_text(std::int64_t n);

// "name=[Some(4), Some(5), None]" per player: the per-hole scores, None for a
// hole without one (the autoplay runs print these on the console).
std::vector<std::string> format_player_labels(std::span<const RoundPlayer> players);

// One entry of a drill's result list: a name and a distance in metres.
struct DistanceEntry {
  std::string name;
  double distance_m = 0.0;
};
// The label column of drill results. Modes 0 and 3: the names; mode 1:
// "cible N" with N = first + position in `entries` + 1; other modes the
// distance, "{:.0} yd" or "{:.0} m".
std::vector<std::string> distance_labels(std::span<const DistanceEntry> entries, std::uint32_t mode, bool yards,
                                         std::size_t first);

}  // namespace quorvane::rules
