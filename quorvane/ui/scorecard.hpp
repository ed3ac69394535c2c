// The scorecard window's content as data: the grid of holes by players with
// the colour of each cell, the standings, the players' statistics and what
// closes the window; and the ghost's row of an earlier round.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/history/records.hpp"
#include "quorvane/rules/scores.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::ui {

using Rgba8 = std::array<std::uint8_t, 4>;

// Colour of a score cell by its result against par; none: the style's
// normal text colour (par, or no result).
std::optional<Rgba8> result_colour(std::optional<std::int32_t> vs_par);

// The row of a ghost (the player `player` of an earlier round `record`)
// matched to the scorecard's holes by hole number. Named "Fantôme · {label}",
// not strong.
ScoreRow ghost_row(const Scorecard& card, const RoundRecord& record, std::size_t player,
                   std::string_view label);

struct GridCell {
  std::string text;
  std::optional<Rgba8> colour;  // none: normal text colour
  bool strong = false;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// What closes the window: the back-to-menu button once the round is over,
// else the hint "Tab pour fermer".
enum class ScorecardFooter : std::uint8_t { TabToClose, BackToMenu };

struct ScorecardView {
  std::string title;  // "Carte de score — {}" or "Partie terminée — {}"
  std::vector<std::vector<GridCell>> grid;  // header, par row, then one per score row
  std::vector<std::string> standings;
  bool has_record = false;  // a round record: a separator, then `stats`
  std::vector<std::string> stats;  // "{name} : {stats_line}"
  ScorecardFooter footer = ScorecardFooter::TabToClose;
  std::string footer_text;  // "Retour au menu" or "Tab pour fermer"
  friend bool operator==(const ScorecardView&, const ScorecardView&) = default;
};

inline constexpr float scorecard_min_width = 1100.0f;
// The card's size factor on a screen `display_width` points wide: 1 when
// the card fits with a 10-point margin on each side, smaller otherwise.
float scorecard_scale(float display_width);

// The window's content. `record` is the round record in progress, if any.
ScorecardView scorecard_view(const Scorecard& card, bool finished, const RoundRecord* record,
                             const Settings& settings);

}  // namespace quorvane::ui
