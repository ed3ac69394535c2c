/*
 * Checks the scorecard as plain data, with nothing drawn: result colours, the ghost row taken from
 * a recorded round, and the cells and texts of the window. The tests share one card of eighteen
 * par 4s. A ghost row is matched to it by hole number, while the view turns the card's own rows
 * into a grid and takes statistics from the record, if there is one.
 */
#include <gtest/gtest.h>

#include "quorvane/ui/scorecard.hpp"

namespace quorvane::ui {
namespace {

// Two holes are played, a 3 and a 6, so the player stands at -1 + 2 = +1. Total and standings are
// written by hand: change them along with the scores.
Scorecard card_18() {
  Scorecard c;
  c.title = "Stroke play";
  for (std::uint32_t n = 1; n <= 18; ++n) {
    c.numbers.push_back(n);
    c.pars.push_back(4);
  }
  ScoreRow r;
  r.label = "Léa";
  r.cells.assign(18, std::nullopt);
  r.vs_par.assign(18, std::nullopt);
  r.cells[0] = "3";
  r.vs_par[0] = -1;
  r.cells[1] = "6";
  r.vs_par[1] = 2;
  r.total = "9";
  c.rows.push_back(r);
  c.standings = {"Léa : +1"};
  return c;
}

TEST(UiScorecard, ResultColours) {
  EXPECT_EQ(result_colour(-3), (Rgba8{255, 200, 60, 255}));
  EXPECT_EQ(result_colour(-2), (Rgba8{255, 200, 60, 255}));
  EXPECT_EQ(result_colour(-1), (Rgba8{230, 80, 80, 255}));
  EXPECT_EQ(result_colour(0), std::nullopt);
  EXPECT_EQ(result_colour(std::nullopt), std::nullopt);
  EXPECT_EQ(result_colour(1), (Rgba8{130, 170, 235, 255}));
  EXPECT_EQ(result_colour(4), (Rgba8{90, 130, 220, 255}));
}

TEST(UiScorecard, GhostOfBackNineOnly) {
  const Scorecard card = card_18();
  RoundRecord rec;
  PlayerRecord p;
  p.name = "Ancien";
  for (std::uint32_t n = 10; n <= 18; ++n) {
    rec.pars.push_back(4);
    rec.hole_numbers.push_back(n);
    p.scores.push_back(n <= 12 ? 3u : 4u);  // three birdies: 3 under
  }
  rec.players = {p};
  // Hole 10 lands in cell 9, as cells count from 0. Three 3s and six 4s make 33 against 36, hence
  // -3.
  const ScoreRow row = ghost_row(card, rec, 0, "partie du 3 mai");
  EXPECT_EQ(row.label, "Fantôme · partie du 3 mai");
  EXPECT_FALSE(row.primary);
  for (int h = 0; h < 9; ++h) EXPECT_FALSE(row.cells[h].has_value());
  EXPECT_EQ(row.cells[9], "3");
  EXPECT_EQ(row.vs_par[11], -1);
  EXPECT_EQ(row.vs_par[12], 0);
  EXPECT_EQ(row.total, "33 (-3)");

  RoundRecord level = rec;
  level.players[0].scores.assign(9, 4u);
  EXPECT_EQ(ghost_row(card, level, 0, "x").total, "36 (E)");

  // Neither hole is on the card, so the total is a dot rather than a zero.
  RoundRecord none = rec;
  none.hole_numbers = {30, 31};
  none.pars = {4, 4};
  EXPECT_EQ(ghost_row(card, none, 0, "x").total, "·");
}

TEST(UiScorecard, GhostPositionBeyondNumbersStandsForPositionPlusOne) {
  const Scorecard card = card_18();
  RoundRecord rec;
  rec.pars = {4, 4, 5};
  rec.hole_numbers = {};
  PlayerRecord p;
  p.scores = {5, std::nullopt, 4};
  rec.players = {p};
  const ScoreRow row = ghost_row(card, rec, 0, "g");
  EXPECT_EQ(row.cells[0], "5");
  EXPECT_FALSE(row.cells[1].has_value());
  EXPECT_EQ(row.cells[2], "4");
  // The two scored holes count against the card's pars: 5 + 4 = 9 against 4 + 4. The record's own
  // par 5 would have made it level.
  EXPECT_EQ(row.total, "9 (+1)");
}

TEST(UiScorecard, WindowContent) {
  const Scorecard card = card_18();
  Settings settings;
  const ScorecardView open = scorecard_view(card, false, nullptr, settings);
  EXPECT_EQ(open.title, "Carte de score — Stroke play");
  // Hole numbers, pars and one player; column 0 holds the labels, so hole 1 is in column 1.
  ASSERT_EQ(open.grid.size(), 3u);
  EXPECT_EQ(open.grid[0].front(), (GridCell{"trou", std::nullopt, true}));
  EXPECT_EQ(open.grid[0].back().text, "total");
  EXPECT_EQ(open.grid[1].back().text, "72");
  EXPECT_FALSE(open.grid[1].back().strong);
  EXPECT_EQ(open.grid[2][1], (GridCell{"3", Rgba8{230, 80, 80, 255}, false}));
  EXPECT_EQ(open.grid[2][2].colour, (Rgba8{90, 130, 220, 255}));
  EXPECT_EQ(open.grid[2][3], (GridCell{"·", std::nullopt, false}));
  EXPECT_TRUE(open.grid[2].back().strong);
  EXPECT_TRUE(open.stats.empty());
  EXPECT_FALSE(open.has_record);
  EXPECT_EQ(open.footer, ScorecardFooter::TabToClose);
  EXPECT_EQ(open.footer_text, "Tab pour fermer");

  RoundRecord rec;
  PlayerRecord p;
  p.name = "Léa";
  p.stats = {1, 2, 1, 2, 3, 0, 0.0, 0.0};
  rec.players = {p};
  const ScorecardView done = scorecard_view(card, true, &rec, settings);
  EXPECT_EQ(done.title, "Partie terminée — Stroke play");
  EXPECT_TRUE(done.has_record);
  ASSERT_EQ(done.stats.size(), 1u);
  EXPECT_EQ(done.stats[0], "Léa : fairways 1/2 · greens en régulation 1/2 · putts 3 · pénalités 0");
  EXPECT_EQ(done.footer, ScorecardFooter::BackToMenu);
  EXPECT_EQ(done.footer_text, "Retour au menu");
  EXPECT_EQ(done.standings, card.standings);
}

}  // namespace
}  // namespace quorvane::ui
