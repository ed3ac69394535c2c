/*
 * Checks the state a new round starts in and the functions that read it: hole selection, handicap
 * strokes, balls in play, the undo copy and the flyover path. Rounds are built from generated
 * holes with make_round, and the returned RoundRes is then inspected. Some tests set fields such
 * as drive_chosen or player by hand to reach a mid-round state without playing shots. The handicap
 * cases depend on two rules: halves round away from zero, and values beyond 32 bits saturate.
 */
#include "quorvane/rules/round.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/rules/path.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using namespace quorvane::testing;

TEST(NewRound, RefusesAnEmptyHoleListWithAFrenchMessage) {
  // Calls new_round directly because the error itself is under test; the other tests get a
  // finished round from make_round.
  const auto r = new_round({}, GameSetup{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "une partie a au moins un trou");
}

TEST(NewRound, NoPlayerGivesTheDefaultPlayerAndExtraPlayersAreDropped) {
  GameSetup empty;
  // Cleared explicitly, so the test does not depend on what a default setup contains.
  empty.players.clear();
  const RoundRes one = make_round(holes_n(2), empty);
  ASSERT_EQ(one.players.size(), 1u);
  EXPECT_EQ(one.players[0].name, "Joueur 1");
  // The setup kept in the round is corrected as well, so its player list matches the round's.
  EXPECT_EQ(one.setup.players.size(), 1u);

  GameSetup many;
  many.players.clear();
  // Eleven players go in; the first eight, P0 to P7, stay in their order.
  for (int i = 0; i < 11; ++i) many.players.push_back(player("P" + std::to_string(i)));
  const RoundRes eight = make_round(holes_n(2), many);
  ASSERT_EQ(eight.players.size(), 8u);
  EXPECT_EQ(eight.setup.players.size(), 8u);
  EXPECT_EQ(eight.players[7].name, "P7");
}

TEST(NewRound, PlayersStartOnTheirTeeWithEveryScoreEmpty) {
  GameSetup s = setup_with(Format::StrokePlay, {player("Ann", 0, 12.5), player("Bob", 0, -2.5), player("Cid")});
  s.players[1].tee = 1;   // the second tee of every hole
  s.players[2].tee = 7;   // beyond the list: the hole's tee
  s.players[0].left_handed = true;
  const RoundRes r = make_round(holes_n(3), s);
  EXPECT_EQ(r.players[0].ball, (Point3{0.0, 0.0, 0.0}));
  // The second tee lies 20 m behind the first, which shows that the tee index was used.
  EXPECT_EQ(r.players[1].ball, (Point3{0.0, -20.0, 0.0}));
  EXPECT_EQ(r.players[2].ball, (Point3{0.0, 0.0, 0.0}));
  // 12.5 rounds to 13.
  EXPECT_EQ(r.players[0].playing_handicap, 13);
  EXPECT_EQ(r.players[1].playing_handicap, -3);  // half away from zero
  EXPECT_TRUE(r.players[0].left_handed);
  for (const auto& p : r.players) {
    // One slot per hole exists from the start, so scores can be stored by hole index.
    EXPECT_EQ(p.scores.size(), 3u);
    EXPECT_EQ(p.lie, Lie::Tee);
    EXPECT_EQ(p.strokes, 0);
    EXPECT_EQ(p.team, 0u);
  }
  EXPECT_TRUE(r.teams.empty());
  EXPECT_EQ(r.order, (std::vector<BallRef>{BallRef::player(0), BallRef::player(1), BallRef::player(2)}));
  EXPECT_EQ(r.player, 0u);
  EXPECT_FALSE(r.undo.has_value());
}

TEST(NewRound, NonFiniteHandicapsSaturateAndNanCountsAsZero) {
  GameSetup s = setup_with(Format::Scramble, {player("A", 1, std::nan("")), player("B", 1, 1e300),
                                              player("C", 2, -1e300)});
  const RoundRes r = make_round(holes_n(1), s);
  // NaN must become 0 before the team sum, or team 0 below would have no usable handicap.
  EXPECT_EQ(r.players[0].playing_handicap, 0);
  EXPECT_EQ(r.players[1].playing_handicap, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(r.players[2].playing_handicap, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(r.teams[0].handicap, std::numeric_limits<std::int32_t>::max());  // 0.35 x 0 + 0.15 x 1e300
  // A team of one takes 0.35 of its only handicap, which is still far below the 32-bit range.
  EXPECT_EQ(r.teams[1].handicap, std::numeric_limits<std::int32_t>::min());
}

TEST(NewRound, TeamsFollowTheSortedTeamNumbers) {
  // Team numbers are labels, not indexes: 1 sorts first and becomes team 0, 3 becomes team 1.
  GameSetup s = setup_with(Format::BestBall, {player("Ann", 3), player("Bob", 1), player("Cid", 3), player("Dee", 1)});
  const RoundRes r = make_round(holes_n(2), s);
  ASSERT_EQ(r.teams.size(), 2u);
  EXPECT_EQ(r.teams[0].name, "Bob & Dee");
  // Members are player indexes, in the order of the setup.
  EXPECT_EQ(r.teams[0].members, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(r.teams[1].name, "Ann & Cid");
  EXPECT_EQ(r.players[0].team, 1u);
  EXPECT_EQ(r.players[1].team, 0u);
  // These lists are indexed by team, so they need one entry for each.
  EXPECT_EQ(r.alternate_next.size(), 2u);
  EXPECT_EQ(r.drive_chosen.size(), 2u);
  // BestBall: each member's own ball, team by team.
  EXPECT_EQ(r.order, (std::vector<BallRef>{BallRef::player(1), BallRef::player(3), BallRef::player(0),
                                           BallRef::player(2)}));
  // Bob starts, although Ann comes first in the setup, because the order begins with team 0.
  EXPECT_EQ(r.player, 1u);
}

TEST(NewRound, TeamAndPlayingHandicaps) {
  struct Case {
    Format format;
    std::vector<double> handicaps;
    std::int32_t team;
    std::int32_t first_playing;
  };
  // Scramble sorts the handicaps and weights them from the lowest up: 0.35 and 0.15 for two
  // players, 0.25, 0.2, 0.15 and 0.1 for four. Of five, the highest (30) drops out. Alternate shot
  // takes half the sum, so 23 gives 11.5 and rounds to 12. Best ball and shamble leave the team at
  // 0 and give each player 85 percent.
  const Case cases[] = {
      {Format::Scramble, {10, 20}, 7, 10},        // 3.5 + 3 = 6.5
      {Format::Scramble, {16, 4, 12, 8}, 6, 16},  // 1 + 1.6 + 1.8 + 1.6
      {Format::Scramble, {30, 4, 12, 8, 2}, 4, 30},  // 0.5 + 0.8 + 1.2 + 1.2; the 5th does not count
      {Format::Scramble, {9}, 3, 9},               // 3.15
      {Format::AlternateShot, {9, 14}, 12, 9},     // 11.5
      {Format::BestBall, {15}, 0, 13},             // 12.75
      {Format::Shamble, {-3}, 0, -3},              // -2.55
      {Format::StrokePlay, {15}, 0, 15},
  };
  for (const auto& c : cases) {
    std::vector<PlayerSetup> players;
    for (double h : c.handicaps) players.push_back(player("X", 0, h));
    const RoundRes r = make_round(holes_n(1), setup_with(c.format, players));
    SCOPED_TRACE(static_cast<int>(c.format));
    // Stroke play has no team, so its team column is not checked.
    if (team_format(c.format)) {
      EXPECT_EQ(r.teams.at(0).handicap, c.team);
    }
    EXPECT_EQ(r.players[0].playing_handicap, c.first_playing);
  }
}

TEST(SelectHoles, KeepsTheChosenNumbersInCourseOrder) {
  std::vector<HoleSetup> nine;
  for (std::uint32_t i = 1; i <= 9; ++i) nine.push_back(straight_hole(i, 4, 300));
  std::vector<HoleSetup> eighteen = holes_n(18);
  auto numbers = [](const std::vector<HoleSetup>& holes) {
    std::vector<std::uint32_t> n;
    for (const auto& h : holes) n.push_back(h.number);
    return n;
  };
  EXPECT_EQ(select_holes(nine, {HoleSelectionKind::Front}).size(), 9u);
  // The back nine goes by hole numbers from 10 up, so a nine-hole course has none.
  EXPECT_TRUE(select_holes(nine, {HoleSelectionKind::Back}).empty());
  EXPECT_EQ(numbers(select_holes(eighteen, {HoleSelectionKind::Back})).front(), 10u);
  EXPECT_EQ(select_holes(eighteen, {HoleSelectionKind::All}).size(), 18u);
  // Bounds given in reverse are swapped, and both ends are included.
  EXPECT_EQ(numbers(select_holes(eighteen, HoleSelection::range(7, 3))), (std::vector<std::uint32_t>{3, 4, 5, 6, 7}));
  EXPECT_EQ(numbers(select_holes(eighteen, HoleSelection::range(18, 18))), (std::vector<std::uint32_t>{18}));
}

TEST(StrokesReceived, EighteenHolesByStrokeIndex) {
  const RoundRes r = make_round(holes_n(18), GameSetup{});
  struct Case {
    std::int32_t handicap;
    std::uint32_t stroke_index;
    std::int32_t strokes;
  };
  // Handicap 20 is one stroke on each hole plus one more on indexes 1 and 2. Negative handicaps
  // give strokes back from the easiest hole: -2 touches 18 and 17, and -19 takes one everywhere
  // and a second on 18.
  const Case cases[] = {
      {20, 1, 2}, {20, 2, 2}, {20, 3, 1}, {20, 18, 1}, {0, 1, 0}, {18, 18, 1}, {17, 18, 0}, {36, 18, 2},
      {-2, 17, -1}, {-2, 18, -1}, {-2, 16, 0}, {-2, 1, 0}, {-18, 1, -1}, {-19, 18, -2}, {-19, 17, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.handicap << " on index " << c.stroke_index);
    // The third argument is a hole index; it works as stroke_index - 1 because the generated holes
    // have their indexes in order.
    EXPECT_EQ(strokes_received(r, c.handicap, c.stroke_index - 1), c.strokes);
  }
  // The extremes of the 32-bit range stay exact, without overflow.
  const auto lo = std::numeric_limits<std::int32_t>::min();
  const auto hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(strokes_received(r, hi, 0), hi / 18 + 1);         // 2147483647 mod 18 = 1
  EXPECT_EQ(strokes_received(r, hi, 1), hi / 18);
  // The remainder of 2 falls on indexes 18 and 17. The LL literal holds a magnitude that does not
  // fit in 32 bits.
  EXPECT_EQ(strokes_received(r, lo, 17), -(2147483648LL / 18) - 1);  // 2147483648 mod 18 = 2
  // Index 16 lies outside that remainder and gives back only the quotient.
  EXPECT_EQ(strokes_received(r, lo, 15), -(2147483648LL / 18));
}

TEST(StrokesReceived, ShortRoundsScaleTheHandicap) {
  std::vector<HoleSetup> nine;
  // Stroke indexes out of order: 9, 7, 5, 3, 1, 2, 4, 6, 8.
  const std::uint32_t indexes[] = {9, 7, 5, 3, 1, 2, 4, 6, 8};
  for (std::uint32_t i = 0; i < 9; ++i) nine.push_back(straight_hole(i + 1, 4, 300, indexes[i]));
  const RoundRes r = make_round(nine, GameSetup{});
  // Over 9 holes a handicap counts for half: 18 becomes 9, one stroke on each hole.
  for (std::size_t h = 0; h < 9; ++h) EXPECT_EQ(strokes_received(r, 18, h), 1) << h;
  // 10 over 9 holes: e = 5, the five hardest (indexes 1..5) get one.
  std::vector<std::int32_t> got;
  for (std::size_t h = 0; h < 9; ++h) got.push_back(strokes_received(r, 10, h));
  EXPECT_EQ(got, (std::vector<std::int32_t>{0, 0, 1, 1, 1, 1, 1, 0, 0}));
  // -4 over 9 holes: e = -2, the two easiest (indexes 8 and 9) give one back.
  got.clear();
  for (std::size_t h = 0; h < 9; ++h) got.push_back(strokes_received(r, -4, h));
  EXPECT_EQ(got, (std::vector<std::int32_t>{-1, 0, 0, 0, 0, 0, 0, 0, -1}));
  // Scaling a huge handicap saturates instead of overflowing.
  // e = 1073741824 (mod 9 = 1): the hardest hole gets one more.
  EXPECT_EQ(strokes_received(r, std::numeric_limits<std::int32_t>::max(), 4), 119304648);
  // The second hardest hole gets the plain quotient: 1073741824 / 9 is 119304647, remainder 1.
  EXPECT_EQ(strokes_received(r, std::numeric_limits<std::int32_t>::max(), 5), 119304647);
  // e = -1073741824: the easiest hole gives one more back.
  EXPECT_EQ(strokes_received(r, std::numeric_limits<std::int32_t>::min(), 0), -119304648);
  EXPECT_EQ(strokes_received(r, std::numeric_limits<std::int32_t>::min(), 8), -119304647);
}

TEST(StrokesReceived, HolesWithoutIndexUseTheirNumber) {
  // Without an index the hole number is taken modulo 18, plus 1: hole 18 gives 1 and hole 1 gives
  // 2.
  EXPECT_EQ(stroke_index(straight_hole(18, 4, 300)), 1u);
  EXPECT_EQ(stroke_index(straight_hole(1, 4, 300)), 2u);
  EXPECT_EQ(stroke_index(straight_hole(5, 4, 300, 0)), 1u);   // 0 counts as 1
  // Values above 18 are lowered to 18.
  EXPECT_EQ(stroke_index(straight_hole(5, 4, 300, 40)), 18u);
  // Two holes with the same index: the earlier one ranks first.
  std::vector<HoleSetup> two = {straight_hole(1, 4, 300, 3), straight_hole(2, 4, 300, 3)};
  const RoundRes r = make_round(two, GameSetup{});
  // 9 over 2 holes: e = 1, the first hole gets it.
  EXPECT_EQ(strokes_received(r, 9, 0), 1);
  // The tie must be broken: if both holes ranked first, a single stroke would be given twice.
  EXPECT_EQ(strokes_received(r, 9, 1), 0);
}

TEST(BallsInPlay, ByFormat) {
  const std::vector<PlayerSetup> four = {player("A", 0), player("B", 0), player("C", 1), player("D", 1)};
  auto balls = [&](Format f) { return balls_in_play(make_round(holes_n(1), setup_with(f, four))); };
  const auto P = BallRef::player;
  const auto T = BallRef::team;
  EXPECT_EQ(balls(Format::Stableford), (std::vector<BallRef>{P(0), P(1), P(2), P(3)}));
  EXPECT_EQ(balls(Format::Scramble), (std::vector<BallRef>{T(0), T(1)}));
  EXPECT_EQ(balls(Format::AlternateShot), (std::vector<BallRef>{T(0), T(1)}));
  EXPECT_EQ(balls(Format::BestBall), (std::vector<BallRef>{P(0), P(1), P(2), P(3)}));
  RoundRes shamble = make_round(holes_n(1), setup_with(Format::Shamble, four));
  EXPECT_EQ(balls_in_play(shamble), (std::vector<BallRef>{T(0), T(1)}));
  // Set by hand, as if team 1 had chosen its drive: its members now play their own balls while
  // team 0 still shares one.
  shamble.drive_chosen[1] = true;
  EXPECT_EQ(balls_in_play(shamble), (std::vector<BallRef>{T(0), P(2), P(3)}));
  // The current ball follows from the current player: player 2 belongs to the released team,
  // player 0 does not.
  shamble.player = 2;
  EXPECT_EQ(current_ball(shamble).ball, P(2));
  shamble.player = 0;
  EXPECT_EQ(current_ball(shamble).ball, T(0));
}

TEST(AlternateShot, MembersTeeOffInTurnFromHoleToHole) {
  RoundRes r = make_round(holes_n(4), setup_with(Format::AlternateShot, {player("A", 0), player("B", 0)}));
  for (std::size_t h = 0; h < 4; ++h) {
    start_hole(r, h);
    // Two members alternate the opening stroke by hole: A on holes 0 and 2, B on 1 and 3.
    EXPECT_EQ(player_of_ball(r, BallRef::team(0)), h % 2) << h;
  }
}

TEST(Undo, KeepsOneLevelAndCopiesDeeply) {
  RoundRes r = make_round(holes_n(2), GameSetup{});
  save_undo(r);
  r.players[0].strokes = 3;
  // The second save replaces the first, so the copy shows 3 strokes.
  save_undo(r);
  ASSERT_TRUE(r.undo.has_value());
  EXPECT_EQ(r.undo.get()->players[0].strokes, 3);
  // Keeping the older copy inside the new one would make the round grow with each save.
  EXPECT_FALSE(r.undo.get()->undo.has_value());  // never two levels

  RoundRes copy = r;  // a copy owns its own undo
  // Dropping the original's undo must leave the copy's intact; a shared pointer to one state would
  // not show that independence after changes.
  r.undo.reset();
  ASSERT_TRUE(copy.undo.has_value());
  EXPECT_EQ(copy.undo.get()->players[0].strokes, 3);
  // take() hands the state over and leaves the undo empty, so one saved state can be restored only
  // once.
  auto taken = copy.undo.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(copy.undo.has_value());
}

TEST(HolePath, UsesTheCourseLineOrTeeAndPin) {
  const RoundRes r = make_round({straight_hole(7, 4, 300)}, GameSetup{});
  const std::array<double, 3> origin = {10.0, 20.0, 5.0};

  // No course hole with that number: tee and pin.
  const FlyoverPath plain = current_hole_path({}, r, origin);
  ASSERT_EQ(plain.points.size(), 2u);
  // Points are relative to the origin with the axes reordered: x - 10, z - 5, then 20 - y. The tee
  // at 0, 0, 0 gives -10, -5, 20.
  EXPECT_EQ(plain.points[0], (std::array<float, 3>{-10.0f, -5.0f, 20.0f}));
  EXPECT_EQ(plain.points[1], (std::array<float, 3>{-10.0f, -5.0f, -280.0f}));
  // Length at 90 m per second plus 3 seconds: 300 m takes about 6.33 s.
  EXPECT_FLOAT_EQ(plain.duration, 300.0f / 90.0f + 3.0f);
  EXPECT_EQ(plain.elapsed, 0.0f);

  // A course path: its last point becomes the pin; short lines last 4 s.
  std::vector<vask::Hole> course(2);
  course[0].number = 3;
  // The hole is found by its number 7, not by its place in the list.
  course[1].number = 7;
  course[1].path = {{0.0, 0.0, 0.0}, {0.0, 50.0, 0.0}, {0.0, 99.0, 0.0}};
  const FlyoverPath line = current_hole_path(course, r, {0.0, 0.0, 0.0});
  ASSERT_EQ(line.points.size(), 3u);
  // The path ended at y = 99, but the pin at 300 takes its place.
  EXPECT_EQ(line.points[2], (std::array<float, 3>{0.0f, 0.0f, -300.0f}));
  EXPECT_FLOAT_EQ(line.duration, 300.0f / 90.0f + 3.0f);

  course[1].path = {{0.0, 0.0, 0.0}};  // fewer than two points: tee and pin
  EXPECT_EQ(current_hole_path(course, r, {0.0, 0.0, 0.0}).points.size(), 2u);

  RoundRes short_hole = make_round({straight_hole(1, 3, 60)}, GameSetup{});
  // 60 m would give 3.67 s and is raised to the minimum of 4.
  EXPECT_FLOAT_EQ(current_hole_path({}, short_hole, {0, 0, 0}).duration, 4.0f);
  RoundRes long_hole = make_round({straight_hole(1, 5, 900)}, GameSetup{});
  // 900 m would give 13 s and is cut to the maximum of 9.
  EXPECT_FLOAT_EQ(current_hole_path({}, long_hole, {0, 0, 0}).duration, 9.0f);
}

}  // namespace
}  // namespace quorvane
