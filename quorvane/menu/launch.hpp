// The launch step's texts (the summary "Récapitulatif" of the game about to
// be played) and the online page's game card.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/history/load.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::menu {

struct MenuParams;

// "Alice (0.0)", one per player.
std::vector<std::string> player_summaries(const std::vector<PlayerSetup>& players);
// The thirteen rows of the summary, (label, value).
std::vector<std::pair<std::string, std::string>> summary_rows(const Settings& settings);
// "Fantôme : Alice (2024-05-01 10:00)", or "Fantôme : partie enregistrée".
std::string ghost_line(const GhostChoice& ghost, const History& history);
// The first pill under the course name: "Blancs · 6012 m", or "—".
std::string tee_pill(const Settings& settings, const library::CourseEntry& entry);

// How the summary and the "Jouer" button share the card's column: the rows
// keep their spacing of 9 points and the button its 84 points when they fit
// above it; on a short page the button is lower (64) and the rows closer
// (never under 2 points apart), so that none runs under the button.
// `natural`: the rows' height at the usual spacing; `room`: from the first
// row down to the usual button's top, less a margin.
struct SummaryFit {
  float gap = 9.0f;
  float button_height = 84.0f;
  friend bool operator==(const SummaryFit&, const SummaryFit&) = default;
};
SummaryFit summary_fit(float natural, std::size_t rows, float room);

// The players row's lines at most `width` wide as `measure` measures a
// text: the player summaries joined by ", ", each line broken only between
// two summaries (one wider than the whole line alone is broken at its
// blanks, never inside its handicap); at most `max_lines` lines, the last
// then ending with " et 5 autres" for the players left out.
std::vector<std::string> players_row_lines(const std::vector<std::string>& summaries, float width,
                                           std::size_t max_lines, const std::function<float(std::string_view)>& measure);

// The online page's side card; true when the player opened the wizard.
bool online_game_card(MenuParams& p, bool is_host);

}  // namespace quorvane::menu
