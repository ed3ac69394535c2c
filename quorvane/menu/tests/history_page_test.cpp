// The saved-rounds page's texts and rules: card order with damaged files,
// summaries, statistics lines, index estimates, the ghost line.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>

#include "common/format.hpp"
#include "quorvane/menu/history_page.hpp"

namespace quorvane::menu {
namespace {

// `to_par` and `total` are set independently and need not agree; the scores stay empty until a
// test fills them.
PlayerRecord player(std::string name, std::int64_t to_par, std::uint32_t total = 80) {
  PlayerRecord p;
  p.name = std::move(name);
  p.to_par = to_par;
  p.total = total;
  return p;
}

// The path is built from `file`, which matters twice: its leading number orders the cards, and the
// ghost line finds a round by its full path.
SavedRound round_at(std::string file, std::vector<PlayerRecord> players) {
  SavedRound r;
  r.path = "/r/" + file;
  r.record.date = "2026-03-14";
  r.record.course = "Golf";
  r.record.players = std::move(players);
  return r;
}

TEST(HistoryPage, CardsNewestFirstWithDamagedFiles) {
  History h;
  // The names run from 1700000000 to 1700000440 in steps of 10, which leaves room for the damaged
  // 1700000435 between rounds 43 and 44.
  for (int i = 0; i < 45; ++i) h.rounds.push_back(round_at(common::format("17000{:05}_g.json", i * 10), {}));
  h.damaged = {{"/r/1700000435_x.json", "contenu invalide"}, {"/r/1600000000_old.json", "illisible"}};
  const auto cards = history_cards(h);
  // The limit applies after both lists are merged: rounds 44 down to 6 make 39 cards and the
  // damaged file one more, 40 in all. Rounds 0 to 5 and the older damaged file drop out. The flag
  // of a card tells which list its index points into.
  ASSERT_EQ(cards.size(), max_round_cards);
  EXPECT_EQ(cards[0], (HistoryCard{false, 44}));  // 1700000440
  EXPECT_EQ(cards[1], (HistoryCard{true, 0}));    // 1700000435 sits among them
  EXPECT_EQ(cards[2], (HistoryCard{false, 43}));
  EXPECT_EQ(cards.back(), (HistoryCard{false, 6}));

  toggle_card(h, 7);
  EXPECT_EQ(h.open_card, 7u);
  toggle_card(h, 3);  // opening another closes the first
  EXPECT_EQ(h.open_card, 3u);
  toggle_card(h, 3);
  EXPECT_EQ(h.open_card, std::nullopt);
}

TEST(HistoryPage, SummariesAndPlayerLines) {
  SavedRound r = round_at("1_a.json", {player("Joueur 1", 12, 84), player("Luc", 0, 72), player("Zoé", -2, 70)});
  EXPECT_EQ(players_summary(r.record), "Joueur 1 84 (+12)   ·   Luc 72 (E)   ·   Zoé 70 (-2)");
  PlayerRecord p = player("Luc", 0);
  // Zero drive distances mean no drive was measured, so the line ends at the penalties until they
  // are filled in.
  p.stats = {3, 7, 4, 9, 16, 1, 0.0, 0.0};
  EXPECT_EQ(player_line(p, true), "Luc : fairways 3/7 · greens en régulation 4/9 · putts 16 · pénalités 1");
  p.stats.drive_avg = 230.0;
  p.stats.drive_max = 250.0;
  EXPECT_EQ(player_line(p, true),
            "Luc : fairways 3/7 · greens en régulation 4/9 · putts 16 · pénalités 1 · drive moyen 230 m (max 250 m)");
  // Distances are stored in metres and converted for display: 230 / 0.9144 = 251.5, shown as 252
  // yd, and 250 gives 273.
  EXPECT_TRUE(player_line(p, false).ends_with("drive moyen 252 yd (max 273 yd)")) << player_line(p, false);
}

TEST(HistoryPage, IndexEstimatesAndGhostLine) {
  std::vector<SavedRound> rounds;
  // Ana finishes at +10, +11 and +12, whose mean is the 11.0 expected below; three usable rounds
  // are enough for an estimate.
  for (int i = 0; i < 3; ++i) {
    SavedRound r = round_at(common::format("{}_a.json", i), {player("Ana", 10 + i), player("Bob", 5)});
    r.record.pars.assign(18, 4);
    for (auto& p : r.record.players) p.scores.assign(18, 4u);
    rounds.push_back(r);
  }
  rounds[0].record.players[1].scores[3].reset();  // Bob misses a hole once: only two usable rounds
  EXPECT_EQ(index_texts(rounds), std::vector<std::string>{"Ana : index estimé 11.0 (3 tours)"});
  rounds.push_back(round_at("9_b.json", {player("Ana", 0)}));  // nine holes: not counted, one name still
  EXPECT_EQ(index_texts(rounds).size(), 1u);

  // Without a path there is no line. The names appear when the path matches a round and the index
  // one of its players; otherwise, as with index 5 of two players or a round that is gone, the
  // path itself is shown.
  GhostChoice ghost;
  EXPECT_EQ(ghost_text(rounds, ghost), "");
  ghost.path = "/r/1_a.json";
  ghost.player = 1;
  EXPECT_EQ(ghost_text(rounds, ghost), "Fantôme : Bob — Golf — 2026-03-14");
  ghost.player = 5;
  EXPECT_EQ(ghost_text(rounds, ghost), "Fantôme : /r/1_a.json");
  ghost.path = "/r/gone.json";
  EXPECT_EQ(ghost_text(rounds, ghost), "Fantôme : /r/gone.json");

  EXPECT_EQ(export_message(std::expected<std::filesystem::path, std::string>(std::filesystem::path("/d/export"))), "Exporté dans /d/export");
  EXPECT_EQ(export_message(std::unexpected(std::string("disque plein"))), "Export impossible : disque plein");
}

}  // namespace
}  // namespace quorvane::menu
