/*
 * Turns a scorecard and an optional round record into display-ready data: strings, strength flags
 * and cell colours, with no drawing. scorecard_view builds the grid row by row and asks
 * result_colour for the colour of each filled score cell. ghost_row yields a row of the same type
 * as the card's own, so the same grid code can show it once it is among the card's rows. Nothing
 * is kept between calls.
 */
#include "quorvane/ui/scorecard.hpp"

#include <algorithm>

#include "common/format.hpp"
#include "quorvane/ui/tiles.hpp"

namespace quorvane::ui {

float scorecard_scale(float display_width) {
  const float room = display_width - 20.0f;
  // Written as a negated comparison so that a NaN width also gives 1. A width of 960 leaves 940 of
  // room and a factor of about 0.85; the floor of 1 point below keeps the factor positive on tiny
  // or negative widths.
  if (!(room < scorecard_min_width)) return 1.0f;
  return std::max(room, 1.0f) / scorecard_min_width;
}

std::optional<Rgba8> result_colour(std::optional<std::int32_t> vs_par) {
  if (!vs_par) return std::nullopt;
  const std::int32_t r = *vs_par;
  if (r <= -2) return Rgba8{255, 200, 60, 255};
  if (r == -1) return Rgba8{230, 80, 80, 255};
  if (r == 0) return std::nullopt;
  if (r == 1) return Rgba8{130, 170, 235, 255};
  // Reached from two over par upwards, so +2 and +5 look the same, just as -2 and -4 do at the
  // other end.
  return Rgba8{90, 130, 220, 255};
}

ScoreRow ghost_row(const Scorecard& card, const RoundRecord& record, std::size_t player,
                   std::string_view label) {
  ScoreRow row;
  row.label = common::format("Fantôme · {}", label);
  row.primary = false;
  const PlayerRecord* ghost = player < record.players.size() ? &record.players[player] : nullptr;
  std::int64_t sum = 0;
  std::int64_t par_sum = 0;
  for (std::size_t h = 0; h < card.numbers.size(); ++h) {
    const std::uint32_t number = card.numbers[h];
    std::optional<std::uint32_t> score;
    for (std::size_t j = 0; j < record.pars.size(); ++j) {
      // A record with too few hole numbers falls back to the position counted from 1.
      const std::uint64_t n = j < record.hole_numbers.size() ? record.hole_numbers[j] : j + 1;
      if (n != number) continue;
      if (ghost && j < ghost->scores.size()) score = ghost->scores[j];
      // The first matching hole decides, even when the ghost has no score there; the cell then
      // stays empty.
      break;
    }
    std::optional<std::uint32_t> par;
    if (h < card.pars.size()) par = card.pars[h];
    row.cells.push_back(score ? std::optional<std::string>(std::to_string(*score)) : std::nullopt);
    if (score && par) {
      // Widening before the subtraction keeps unsigned values from wrapping: 3 on a par 4 gives
      // -1.
      row.vs_par.push_back(static_cast<std::int32_t>(static_cast<std::int64_t>(*score) - *par));
      sum += *score;
      par_sum += *par;
    } else {
      row.vs_par.push_back(std::nullopt);
      if (score) sum += *score;
    }
  }
  row.total = par_sum == 0 ? std::string("·") : common::format("{} ({})", sum, to_par_text(sum - par_sum));
  return row;
}

ScorecardView scorecard_view(const Scorecard& card, bool finished, const RoundRecord* record,
                             const Settings& settings) {
  ScorecardView view;
  view.title = common::format(finished ? "Partie terminée — {}" : "Carte de score — {}", card.title);

  std::vector<GridCell> header{{"trou", std::nullopt, true}};
  for (std::uint32_t n : card.numbers) header.push_back({std::to_string(n), std::nullopt, true});
  header.push_back({"total", std::nullopt, true});
  view.grid.push_back(std::move(header));

  std::vector<GridCell> pars{{"par", std::nullopt, false}};
  std::uint64_t par_total = 0;
  for (std::uint32_t p : card.pars) {
    pars.push_back({std::to_string(p), std::nullopt, false});
    par_total += p;
  }
  pars.push_back({std::to_string(par_total), std::nullopt, false});
  view.grid.push_back(std::move(pars));

  for (const ScoreRow& row : card.rows) {
    std::vector<GridCell> line{{row.label, std::nullopt, row.primary}};
    for (std::size_t h = 0; h < card.numbers.size(); ++h) {
      // A row may hold fewer cells than the card has holes; the missing ones become dots, so the
      // total stays under its own column.
      const std::optional<std::string>* cell = h < row.cells.size() ? &row.cells[h] : nullptr;
      if (cell && cell->has_value()) {
        const std::optional<std::int32_t> r = h < row.vs_par.size() ? row.vs_par[h] : std::nullopt;
        line.push_back({**cell, result_colour(r), false});
      } else {
        line.push_back({"·", std::nullopt, false});
      }
    }
    line.push_back({row.total, std::nullopt, true});
    view.grid.push_back(std::move(line));
  }

  view.standings = card.standings;
  view.has_record = record != nullptr;
  if (record) {
    for (const PlayerRecord& p : record->players) {
      view.stats.push_back(common::format("{} : {}", p.name, stats_line(p.stats, settings)));
    }
  }
  view.footer = finished ? ScorecardFooter::BackToMenu : ScorecardFooter::TabToClose;
  view.footer_text = finished ? "Retour au menu" : "Tab pour fermer";
  return view;
}

}  // namespace quorvane::ui
