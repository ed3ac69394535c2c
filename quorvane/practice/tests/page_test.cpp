/*
 * Checks the texts and small rules behind the practice page without drawing anything. Players,
 * records and setups are built in place and handed to functions that return the line to show or
 * the start request to send. Expected texts are compared in full, so a change of wording or
 * rounding has to be made here as well.
 */
#include <gtest/gtest.h>

#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/page.hpp"

namespace quorvane::practice {
namespace {

std::vector<PlayerSetup> named(std::initializer_list<const char*> names) {
  std::vector<PlayerSetup> out;
  for (const char* n : names) out.push_back(PlayerSetup{.name = n});
  return out;
}

TEST(PracticePage, PlayersLine) {
  // Names are trimmed and blank ones dropped before the limit applies: six entries leave five
  // names, of which four are shown. The note in brackets appears only when someone was cut.
  EXPECT_EQ(players_line_text(named({" Ana ", "", "Bob", "Cy", "Dan", "Eve"}), 4),
            "Joueurs : Ana, Bob, Cy, Dan (les 4 premiers)");
  EXPECT_EQ(players_line_text(named({"A", "B", "C", "D", "E", "F", "G", "H", "I"}), 8),
            "Joueurs : A, B, C, D, E, F, G, H (les 8 premiers)");
  EXPECT_EQ(players_line_text(named({" "}), 4), "Joueurs : Joueur 1");
}

TEST(PracticePage, RecordLines) {
  // Bob's 390 belongs to another key and must not count. Zoé holds the best score for this key but
  // is not playing, so she gets a line of her own after Ana's.
  std::vector<BestScore> best{{"builder:100yd", "B", "Ana", 250, 400, "2025-05-01 09:30"},
                              {"other", "O", "Bob", 390, 400, "x"},
                              {"builder:100yd", "B", "Zoé", 300, 400, "2025-05-02 10:00"}};
  const auto players = named({"Ana", "Bob"});
  EXPECT_EQ(record_lines(best, "builder:100yd", players),
            (std::vector<std::string>{"Record de Ana : 250 / 400 pts (62 %) — 2025-05-01 09:30",
                                      "Record : Zoé — 300 pts"}));
  EXPECT_EQ(record_lines(best, "dynamic:50yd-150yd:9x3", players),
            std::vector<std::string>{"Pas encore de record pour ce réglage."});
  best[2].score = 200;  // the best is one of the players': no second line
  EXPECT_EQ(record_lines(best, "builder:100yd", players).size(), 1u);
}

TEST(PracticePage, LadderTexts) {
  Settings yards;
  yards.metric = false;
  LadderSetup l = ladder_preset_builtin(0, true);
  // The ends are in the setup's own unit, yards here, and are given in reverse. The levels are
  // worked out in metres and turned back into yards for display.
  l.start = 80;
  l.end = 25;
  EXPECT_EQ(ladder_levels_line(l, yards), "7 paliers : 25 yd, 35 yd, 45 yd, 55 yd, 65 yd, 75 yd, 80 yd");

  ChallengeStore store;
  const auto players = named({" Ana"});
  // Without any ladder result there is no line at all, unlike the record lines, which say that
  // nothing is stored yet.
  EXPECT_FALSE(ladder_best_line(store, l, players));
  // Results count only for the same ladder and the exact, untrimmed player name, which explains
  // the double blank in the expected text. Five levels beat three despite more shots; d2 and d3
  // are equal, and the later one is shown.
  store.ladder = {{"Short Game", " Ana", 3, 7, false, 10, "d1"},
                  {"Short Game", " Ana", 5, 7, false, 30, "d2"},
                  {"Short Game", " Ana", 5, 7, false, 30, "d3"},
                  {"Short Game", "Ana", 7, 7, true, 40, "trimmed name: not this player"},
                  {"Full", " Ana", 7, 7, true, 40, "other ladder"}};
  EXPECT_EQ(*ladder_best_line(store, l, players), "Meilleur résultat de  Ana : 5 / 7 paliers en 30 coups (d3)");
  // Levels passed come before shots used, so 7 levels in 90 shots replace 5 in 30.
  store.ladder.push_back({"Short Game", " Ana", 7, 7, true, 90, "d4"});
  EXPECT_EQ(*ladder_best_line(store, l, players), "Meilleur résultat de  Ana : 7 / 7 paliers, terminé en 90 coups (d4)");
}

TEST(PracticePage, SmallRules) {
  EXPECT_EQ(timer_text(150), "2:30");
  EXPECT_EQ(timer_text(60), "1:00");
  EXPECT_EQ(timer_text(0), "sans");

  std::vector<std::uint8_t> clubs;
  // Clubs take their place in the bag's row, not in the order they were ticked: 24 first, then 0,
  // gives 0, 24.
  tick_bag_club(clubs, 24, true);  // SW
  tick_bag_club(clubs, 0, true);   // DR
  EXPECT_EQ(clubs, (std::vector<std::uint8_t>{0, 24}));
  clubs.push_back(24);
  tick_bag_club(clubs, 24, false);  // every occurrence goes
  EXPECT_EQ(clubs, (std::vector<std::uint8_t>{0}));
  tick_bag_club(clubs, 26, true);  // not in the row: last
  // A club that belongs to the row still goes in front of the unknown 26.
  tick_bag_club(clubs, 13, true);
  EXPECT_EQ(clubs, (std::vector<std::uint8_t>{0, 13, 26}));

  CustomTest t;
  t.name = "Wedges";
  // The total uses the limited attempts: 0 counts as 1, 25 as 20 and 3 as 3, together 24.
  t.shots = {CustomShot{40, StationLie::Fairway, 0}, CustomShot{50, StationLie::Fairway, 25},
             CustomShot{60, StationLie::Fairway, 3}};
  EXPECT_EQ(custom_total_attempts(t), 24u);
  // The file name in brackets is taken from the path; the key is not shown.
  CustomTestEntry good{"/x/wedges.json", "custom:wedges", t};
  EXPECT_EQ(custom_entry_text(good), "Wedges — 24 coups (wedges.json)");
  CustomTestEntry bad{"/x/b.json", "custom:b", std::string("distance invalide : 0")};
  EXPECT_EQ(custom_entry_text(bad), "b.json : distance invalide : 0");

  PracticeSetup s;
  EXPECT_EQ(op36_course_line(s), "Parcours : practice intégré (neuf greens).");
  s.course = CourseChoice{"Les Trois Chênes", "/c", 0};
  EXPECT_EQ(op36_course_line(s), "Parcours : Les Trois Chênes (celui choisi à gauche), trous 1 à 9.");
  // Choosing the range wins over a selected course, so the line returns to the built-in practice
  // ground.
  s.op36_on_range = true;
  EXPECT_EQ(op36_course_line(s), "Parcours : practice intégré (neuf greens).");

  // The plain range has a request type of its own; a drill travels as a practice request that
  // carries its mode unchanged.
  EXPECT_TRUE(std::holds_alternative<PendingStart::PracticeRange>(practice_start(RangeMode{}).request));
  const auto start = practice_start(PlaygroundMode{2});
  ASSERT_TRUE(std::holds_alternative<PendingStart::Practice>(start.request));
  EXPECT_EQ(std::get<PendingStart::Practice>(start.request).mode, PracticeMode{PlaygroundMode{2}});
}

}  // namespace
}  // namespace quorvane::practice
