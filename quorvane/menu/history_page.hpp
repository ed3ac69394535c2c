// The saved-rounds page: one card per saved round, newest first, with its
// date, course, format and scores, opened to each player's statistics and
// the choice of that player as the ghost of the next round; an index
// estimate per player name, the CSV export, and the files that could not be
// read, shown as damaged among the others.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/history/load.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::menu {

struct MenuParams;
struct MenuRequest;

inline constexpr std::size_t max_round_cards = 40;

// One card of the page: a saved round (index into `rounds`) or a damaged
// file (index into `damaged`).
struct HistoryCard {
  bool damaged = false;
  std::size_t index = 0;
  friend bool operator==(const HistoryCard&, const HistoryCard&) = default;
};
// Every file newest first (descending path order, the files being named by
// their first save's time), at most 40.
std::vector<HistoryCard> history_cards(const History& history);

// "Joueur 1 84 (+12)   ·   Luc 90 (E)".
std::string players_summary(const RoundRecord& round);
// "Luc : fairways 3/7 · greens en régulation 4/9 · putts 16 · pénalités 1 · drive moyen 230 m (max 250)".
std::string player_line(const PlayerRecord& player, bool metric);
// "Luc : index estimé 12.4 (5 tours)", one per name with an estimate, in name order.
std::vector<std::string> index_texts(const std::vector<SavedRound>& rounds);
// "Fantôme : Luc — Golf — 2026-03-14", or the chosen path when the round or
// player is gone.
std::string ghost_text(const std::vector<SavedRound>& rounds, const GhostChoice& ghost);
// A click on a round card's header: opens it, or closes it when it was open.
void toggle_card(History& history, std::size_t index);
// "Exporté dans …" or "Export impossible : …".
std::string export_message(const std::expected<std::filesystem::path, std::string>& result);

// The page's content (the history card).
void saved_rounds_page(History& history, const Settings& settings, GhostChoice& ghost);
void history_content(MenuParams& p, MenuRequest& request);

}  // namespace quorvane::menu
