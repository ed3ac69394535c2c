/*
 * Checks the texts, standings and scorecards worked out from a round. The tests write scores
 * straight into the players or teams instead of playing shots, then read the results as strings or
 * optional cells. set_scores pads a short list to the number of holes, so a missing tail means
 * unplayed holes, which must stay out of totals. It also replaces the whole list, so a later call
 * discards that player's earlier scores.
 */
#include "quorvane/rules/scores.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using namespace quorvane::testing;
using Cells = std::vector<std::optional<std::string>>;
using Pars = std::vector<std::optional<std::int32_t>>;

TEST(ScoreTexts, ToParAndSigned) {
  EXPECT_EQ(to_par_text(0), "E");
  EXPECT_EQ(to_par_text(3), "+3");
  EXPECT_EQ(to_par_text(-2), "-2");
  // The smallest 64-bit value has no positive counterpart, so a text built by negating the number
  // would overflow here.
  EXPECT_EQ(to_par_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(signed_text(0), "0");
  EXPECT_EQ(signed_text(4), "4");
  EXPECT_EQ(signed_text(-4), "-4");
}

TEST(Standings, PlayerWithoutScoresIsEven) {
  RoundRes r = make_round(holes_n(3), setup_with(Format::StrokePlay, {player("Ann")}));
  EXPECT_EQ(standings_lines(r), (std::vector<std::string>{"Ann : E"}));
  const Scorecard card = scorecard_rows(r);
  EXPECT_EQ(card.title, "Stroke play");
  EXPECT_EQ(card.numbers, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(card.pars, (std::vector<std::uint32_t>{4, 4, 4}));
  ASSERT_EQ(card.rows.size(), 1u);
  // The card shows an even total as 0 in brackets, where the standings show E. Cells(3) below is
  // three empty optionals: an unplayed hole has no text at all, not a 0.
  EXPECT_EQ(card.rows[0].total, "0 (0)");
  EXPECT_EQ(card.rows[0].cells, Cells(3));
}

TEST(Standings, StrokePlayWithHandicap) {
  GameSetup s = setup_with(Format::StrokePlay, {player("Ann", 0, 18)});
  s.handicap_play = true;
  RoundRes r = make_round(holes_n(18), s);
  // Handicap 18 over stroke indexes 1 to 18 gives one stroke on each hole. The third hole is empty
  // and adds neither strokes nor par: gross 14 against 12 is +2, net 11 against 12 is -1.
  set_scores(r, 0, {5, 3, std::nullopt, 6});
  EXPECT_EQ(net_to_par(r, 0), -1);  // nets 4, 2, 5 against par 4
  EXPECT_EQ(standings_lines(r), (std::vector<std::string>{"Ann : +2 (net -1)"}));
  const Scorecard card = scorecard_rows(r);
  ASSERT_EQ(card.rows.size(), 2u);
  EXPECT_EQ(card.rows[0].total, "14 (+2)");
  EXPECT_EQ(card.rows[0].vs_par[0], 1);
  EXPECT_EQ(card.rows[1].label, "  net");
  EXPECT_FALSE(card.rows[1].primary);
  EXPECT_EQ(card.rows[1].cells[1], "2");
  EXPECT_EQ(card.rows[1].vs_par[1], -2);
  EXPECT_EQ(card.rows[1].total, "11");
}

TEST(Stableford, OneHandicapStrokeOnAParFour) {
  GameSetup s = setup_with(Format::Stableford, {player("Ann", 0, 18)});
  s.handicap_play = true;
  RoundRes r = make_round(holes_n(18), s);
  set_scores(r, 0, {5, 3, 8});
  // The nets are 4, 2 and 7 on par 4. Points are 2 plus par less net, and 2 + 4 - 7 = -1 is held
  // at 0, so a bad hole takes no points away.
  EXPECT_EQ(stableford_points(r, 0), 6);  // 2 + 4 + 0
  EXPECT_EQ(standings_lines(r), (std::vector<std::string>{"Ann : 6 pts"}));
  const Scorecard card = scorecard_rows(r);
  ASSERT_EQ(card.rows.size(), 3u);  // gross, net, points
  EXPECT_EQ(card.rows[2].label, "  points");
  EXPECT_EQ(card.rows[2].cells[0], "2");
  EXPECT_EQ(card.rows[2].cells[1], "4");
  EXPECT_EQ(card.rows[2].cells[2], "0");
  // A hole without a score has an empty cell, which keeps it apart from a played hole worth 0
  // points. The points row also leaves its to-par values empty.
  EXPECT_FALSE(card.rows[2].cells[3].has_value());
  EXPECT_EQ(card.rows[2].vs_par, Pars(18));
  EXPECT_EQ(card.rows[2].total, "6");
}

TEST(Skins, TiesCarryTheSkinsOver) {
  RoundRes r = make_round(holes_n(4), setup_with(Format::Skins, {player("A"), player("B"), player("C")}));
  set_scores(r, 0, {4, 5, 5, 3});
  set_scores(r, 1, {4, 5, 5});
  set_scores(r, 2, {5, 5, 4, 4});
  EXPECT_FALSE(skins_for_hole(r, 0).won);
  EXPECT_FALSE(skins_for_hole(r, 1).won);
  // Holes 1 and 2 are tied, so C's lone 4 on hole 3 takes its own skin and the two carried ones.
  // The fields are won, player index and number of skins.
  EXPECT_EQ(skins_for_hole(r, 2), (SkinsResult{true, 2, 3}));
  EXPECT_FALSE(skins_for_hole(r, 3).won);  // B has no score yet
  EXPECT_EQ(standings_lines(r)[2], "C : 3 skin(s)");
  const Scorecard card = scorecard_rows(r);
  ASSERT_EQ(card.rows.size(), 6u);
  EXPECT_EQ(card.rows[5].label, "  skins");
  EXPECT_EQ(card.rows[5].cells, (Cells{std::nullopt, std::nullopt, "3", std::nullopt}));
  EXPECT_EQ(card.rows[5].total, "3");
  EXPECT_EQ(card.rows[1].total, "0");
}

RoundRes match(std::size_t holes, std::vector<PlayerSetup> players) {
  return make_round(holes_n(static_cast<std::uint32_t>(holes)), setup_with(Format::MatchPlay, std::move(players)));
}

TEST(MatchPlay, DormieThenWon) {
  RoundRes r = match(18, {player("Ann"), player("Bob")});
  // Ann wins holes 1 to 3, the next 12 are halved.
  std::vector<std::optional<std::uint32_t>> a, b;
  for (int h = 0; h < 15; ++h) {
    a.push_back(4);
    b.push_back(h < 3 ? 5 : 4);
  }
  set_scores(r, 0, a);
  set_scores(r, 1, b);
  // The lead equals the holes left, 3 up with 3 to play, which makes it dormie. One more win gives
  // 4 up with 2 left, a lead that can't be caught, so the match ends.
  EXPECT_EQ(match_status(r), (MatchStatus{"Ann 3 UP (dormie)", false}));
  a.push_back(3);
  b.push_back(4);
  set_scores(r, 0, a);
  set_scores(r, 1, b);
  EXPECT_EQ(match_status(r), (MatchStatus{"Ann gagne 4 & 2", true}));
}

TEST(MatchPlay, StatusTexts) {
  RoundRes r = match(9, {player("Ann"), player("Bob")});
  EXPECT_EQ(match_status(r), (MatchStatus{"All square", false}));
  set_scores(r, 0, {4, 4, 4, 4, 4, 4, 4, 4, 4});
  set_scores(r, 1, {4, 4, 4, 4, 4, 4, 4, 4, 4});
  EXPECT_EQ(match_status(r), (MatchStatus{"Match partagé", true}));
  set_scores(r, 1, {4, 4, 4, 4, 4, 4, 4, 4, 3});
  EXPECT_EQ(match_status(r), (MatchStatus{"Bob gagne 1 UP", true}));
  // Ann keeps nine scores and Bob now has eight, so hole 9 has no result yet: 1 up with 1 to play.
  // With three scores below, 6 holes remain and the lead is not dormie.
  set_scores(r, 1, {3, 4, 4, 4, 4, 4, 4, 4});
  EXPECT_EQ(match_status(r), (MatchStatus{"Bob 1 UP (dormie)", false}));
  set_scores(r, 1, {3, 4, 4});
  EXPECT_EQ(match_status(r), (MatchStatus{"Bob 1 UP", false}));
}

TEST(MatchPlay, FourPlayersFormTwoSides) {
  RoundRes r = match(3, {player("Ann"), player("Bob"), player("Cid"), player("Dee")});
  const auto sides = match_sides(r);
  ASSERT_TRUE(sides.has_value());
  EXPECT_EQ(sides->first, (MatchSide{"Ann & Bob", {0, 1}}));
  EXPECT_EQ(sides->second, (MatchSide{"Cid & Dee", {2, 3}}));
  set_scores(r, 0, {5, 4});
  set_scores(r, 1, {4, 5});
  set_scores(r, 2, {4, 3});
  set_scores(r, 3, {6, 6, 3});
  // Each side counts its lower score. Hole 1 is 4 against 4, hole 2 is 4 against 3 and goes to the
  // second side as -1, and hole 3 stays open because only Dee has a score.
  EXPECT_EQ(match_hole_results(r), (std::vector<std::optional<std::int32_t>>{0, -1, std::nullopt}));
  const Scorecard card = scorecard_rows(r);
  const ScoreRow& row = card.rows.back();
  EXPECT_EQ(row.label, "match (A = Ann & Bob, B = Cid & Dee)");
  EXPECT_TRUE(row.primary);
  EXPECT_EQ(row.cells, (Cells{"AS", "B1", std::nullopt}));
  EXPECT_EQ(row.total, "Cid & Dee 1 UP (dormie)");

  // Three players: side A is the first one.
  const auto three = match_sides(match(3, {player("A"), player("B"), player("C")}));
  EXPECT_EQ(three->first.members, (std::vector<std::size_t>{0}));
  EXPECT_EQ(three->second.name, "B & C");
}

TEST(MatchPlay, OnePlayerHasNoMatch) {
  RoundRes r = match(3, {player("Ann")});
  EXPECT_FALSE(match_sides(r).has_value());
  EXPECT_EQ(match_status(r), MatchStatus{});
  EXPECT_EQ(standings_lines(r), (std::vector<std::string>{"Match play : 2 joueurs ou 2 équipes"}));
  EXPECT_EQ(scorecard_rows(r).rows.size(), 1u);
}

TEST(TeamScores, ScrambleNetWithTeamHandicapStroke) {
  GameSetup s = setup_with(Format::Scramble, {player("Ann", 0, 30), player("Bob", 0, 30)});
  s.handicap_play = true;
  RoundRes r = make_round(holes_n(18), s);
  ASSERT_EQ(r.teams[0].handicap, 15);  // 0.35 x 30 + 0.15 x 30
  r.teams[0].scores[0] = 4;   // stroke index 1: one stroke
  r.teams[0].scores[17] = 4;  // stroke index 18: none
  EXPECT_EQ(team_hole_score(r, 0, 0), 3);
  EXPECT_EQ(team_hole_score(r, 0, 17), 4);
  EXPECT_EQ(team_hole_score(r, 0, 1), std::nullopt);
  const Scorecard card = scorecard_rows(r);
  ASSERT_EQ(card.rows.size(), 2u);
  EXPECT_EQ(card.rows[0].label, "Ann & Bob");
  // Gross is 4 + 4 and net 3 + 4. Against the par of 8 for the two played holes that is -1 in the
  // standings; the other 16 holes don't count.
  EXPECT_EQ(card.rows[0].total, "8");
  EXPECT_EQ(card.rows[1].cells[0], "3");
  EXPECT_EQ(card.rows[1].vs_par[0], -1);
  EXPECT_EQ(card.rows[1].total, "7");
  EXPECT_EQ(standings_lines(r), (std::vector<std::string>{"Ann & Bob : -1"}));
}

TEST(TeamScores, BestBallUsesTheBestMemberNetAndListsMembers) {
  GameSetup s = setup_with(Format::BestBall, {player("Ann", 0, 20), player("Bob", 0, 0)});
  s.handicap_play = true;
  RoundRes r = make_round(holes_n(18), s);
  // 20 is cut to 17, or 0.85 x 20, so Ann has a stroke on indexes 1 to 17 and Bob has none.
  EXPECT_EQ(r.players[0].playing_handicap, 17);
  set_scores(r, 0, {5, 6});
  set_scores(r, 1, {5});
  EXPECT_EQ(team_hole_score(r, 0, 0), 4);  // Ann's 5 less one stroke
  EXPECT_EQ(team_hole_score(r, 0, 1), 5);  // Bob has no score there
  EXPECT_EQ(team_hole_score(r, 0, 2), std::nullopt);
  const Scorecard card = scorecard_rows(r);
  ASSERT_EQ(card.rows.size(), 4u);  // team, net, two members
  EXPECT_EQ(card.rows[2].label, "  Ann");
  EXPECT_EQ(card.rows[2].total, "11");
  EXPECT_FALSE(card.rows[3].primary);
}

TEST(ConsoleLabels, PlayersAndDistances) {
  RoundRes r = make_round(holes_n(3), setup_with(Format::StrokePlay, {player("Ann"), player("Bob")}));
  set_scores(r, 0, {4, 5});
  EXPECT_EQ(format_player_labels(r.players),
            (std::vector<std::string>{"Ann=[Some(4), Some(5), None]", "Bob=[None, None, None]"}));

  const DistanceEntry entries[] = {{"court", 45.72}, {"long", 100.0}};
  // The second argument picks the kind of label: 0 and 3 give the names, 1 gives numbers counted
  // on from the last argument (4 + 1 = 5), 2 gives rounded distances, where 45.72 m / 0.9144 is 50
  // yd.
  EXPECT_EQ(distance_labels(entries, 0, false, 0), (std::vector<std::string>{"court", "long"}));
  EXPECT_EQ(distance_labels(entries, 3, true, 0), (std::vector<std::string>{"court", "long"}));
  EXPECT_EQ(distance_labels(entries, 1, false, 4), (std::vector<std::string>{"cible 5", "cible 6"}));
  EXPECT_EQ(distance_labels(entries, 2, true, 0), (std::vector<std::string>{"50 yd", "109 yd"}));
  EXPECT_EQ(distance_labels(entries, 2, false, 0), (std::vector<std::string>{"46 m", "100 m"}));
}

}  // namespace
}  // namespace quorvane
