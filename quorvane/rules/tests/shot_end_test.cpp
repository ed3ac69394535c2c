/*
 * Feeds shot ends one by one to apply_shot_end and compares the events it returns and the round it
 * leaves behind. The call moves the turn on by itself, so the order of the ends decides which
 * player hits each one. A gimme, automatic putts or the maximum score can finish a ball that was
 * not holed. In a scramble, tries are collected and cost the team nothing until one is kept. The
 * rounds have a single hole, so finishing it also ends the round.
 */
#include "quorvane/rules/shot_end.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using namespace quorvane::testing;

RoundRes solo(GameSetup s = GameSetup{}, std::uint32_t par = 4) {
  if (s.players.empty()) s.players = {player("A")};
  return make_round({straight_hole(1, par, 300)}, s);
}

TEST(ShotEnd, GimmeDistanceIsInclusive) {
  GameSetup s;
  s.gimme_m = 0.9;
  RoundRes r = solo(s);
  // The 0.9 is put on x so that the distance is exact; 300 - 0.9 on y could round. The stroke
  // event counts only the shot, and Given carries the score with the conceded putt, 1 + 1 = 2.
  EXPECT_EQ(apply_shot_end(r, rest(300, Lie::Green, 0.9)),
            (RoundEvents{event::Stroke{1, false, 0}, event::Given{2, 0}, event::HoleDone{0}, event::RoundOver{}}));
  EXPECT_EQ(r.players[0].scores[0], 2u);
  EXPECT_TRUE(r.over);

  RoundRes far = solo(s);
  EXPECT_EQ(apply_shot_end(far, rest(300, Lie::Green, 0.91)), (RoundEvents{event::Stroke{1, false, 0}}));
  EXPECT_FALSE(far.players[0].holed);
  EXPECT_EQ(far.players[0].strokes, 1);

  s.gimme_m = 0.0;  // never
  RoundRes none = solo(s);
  // The ball lies at the pin, distance 0, so an inclusive comparison alone would give this putt. A
  // gimme of 0 has to switch the rule off.
  apply_shot_end(none, rest(300, Lie::Green));
  EXPECT_FALSE(none.players[0].holed);
}

TEST(ShotEnd, FixedAutomaticPuttsOnTheGreenOnly) {
  GameSetup s;
  s.gimme_m = 0.0;
  // One putt up to 1 m, two up to 5 m, three beyond. The strokes below include the shot itself:
  // 297 leaves 3 m, so 1 + 2 = 3.
  s.auto_putt = AutoPutt::fixed(1.0, 5.0);
  struct Case {
    ShotEnd end;
    std::int32_t strokes;
    bool holed;
  };
  const Case cases[] = {
      {rest(299.5, Lie::Green), 2, true},  // one putt
      {rest(297, Lie::Green), 3, true},    // two putts
      {rest(290, Lie::Green), 4, true},    // three putts
      {rest(299.5, Lie::Fringe), 1, false},
  };
  for (const auto& c : cases) {
    RoundRes r = solo(s);
    const RoundEvents ev = apply_shot_end(r, c.end);
    EXPECT_EQ(r.players[0].strokes, c.strokes);
    EXPECT_EQ(r.players[0].holed, c.holed);
    if (c.holed) {
      EXPECT_EQ(ev[1], RoundEvent(event::HoledOut{c.strokes, 0}));
      EXPECT_EQ(r.players[0].scores[0], std::uint32_t(c.strokes));
    }
  }
}

TEST(ShotEnd, PenaltiesForWaterAndOutOfBounds) {
  RoundRes r = solo();
  apply_shot_end(r, rest(150, Lie::Fairway));
  // The event gives the number of the shot, 2, with the penalty as a flag; the extra stroke shows
  // in the player's count of 3. Water moves the ball to the point given with the end, while out of
  // bounds leaves it where it was hit from.
  const RoundEvents ev = apply_shot_end(r, water(250, Lie::Rough));
  EXPECT_EQ(ev, (RoundEvents{event::Stroke{2, true, 0}}));
  EXPECT_EQ(r.players[0].strokes, 3);
  EXPECT_EQ(r.players[0].ball, (Point3{0, 250, 0}));
  EXPECT_EQ(r.players[0].lie, Lie::Rough);

  RoundRes t = solo();
  EXPECT_EQ(apply_shot_end(t, oob()), (RoundEvents{event::Stroke{1, true, 0}}));
  EXPECT_EQ(t.players[0].strokes, 2);
  EXPECT_EQ(t.players[0].ball, (Point3{0, 0, 0}));
  EXPECT_EQ(t.players[0].lie, Lie::Tee);
}

TEST(ShotEnd, MaximumScorePicksUpAndCapsPutts) {
  GameSetup s;
  s.max_over_par = 5;  // par 4: cap 9
  s.gimme_m = 0.0;
  s.auto_putt = AutoPutt::fixed(1.0, 5.0);
  RoundRes r = solo(s);
  // Eight strokes are one short of the cap, so the ball is still in play; the ninth reaches it
  // without being holed and is picked up.
  for (int k = 0; k < 8; ++k) apply_shot_end(r, rest(100, Lie::Rough));
  EXPECT_FALSE(r.players[0].holed);
  const RoundEvents ev = apply_shot_end(r, rest(120, Lie::Rough));
  EXPECT_EQ(ev[1], RoundEvent(event::PickedUp{9, 0}));
  EXPECT_EQ(r.players[0].scores[0], 9u);

  RoundRes putts = solo(s);
  for (int k = 0; k < 7; ++k) apply_shot_end(putts, rest(100, Lie::Rough));
  const RoundEvents last = apply_shot_end(putts, rest(297, Lie::Green));  // 8th stroke, two putts
  EXPECT_EQ(last[1], RoundEvent(event::HoledOut{9, 0}));
  EXPECT_EQ(putts.players[0].scores[0], 9u);

  // A water ball on the 8th stroke reaches 9 with its penalty: picked up at 9.
  RoundRes wet = solo(s);
  for (int k = 0; k < 7; ++k) apply_shot_end(wet, rest(100, Lie::Rough));
  EXPECT_EQ(apply_shot_end(wet, water(120, Lie::Rough))[1], RoundEvent(event::PickedUp{9, 0}));
}

TEST(ShotEnd, PickUpAndConcedeNeverExceedTheMaximum) {
  GameSetup s;
  s.max_over_par = 2;  // par 4: cap 6
  RoundRes r = solo(s);
  apply_shot_end(r, rest(100, Lie::Rough));
  // A drop adds its penalty strokes without applying the cap, so the player stands at 7 until the
  // pick-up writes 6.
  drop_ball(r, {0, 100, 0}, Lie::Rough, 6);  // 7 strokes: beyond the cap
  EXPECT_EQ(r.players[0].strokes, 7);
  EXPECT_EQ(pick_up(r)[0], RoundEvent(event::PickedUp{6, 0}));
  EXPECT_EQ(r.players[0].scores[0], 6u);

  RoundRes c = solo(s);
  drop_ball(c, {0, 290, 0}, Lie::Green, 6);
  EXPECT_EQ(concede_putt(c)[0], RoundEvent(event::Given{6, 0}));
  EXPECT_EQ(c.players[0].scores[0], 6u);

  // Below the cap a pick-up still scores the maximum; a concession one more.
  RoundRes low = solo(s);
  apply_shot_end(low, rest(290, Lie::Green));
  EXPECT_EQ(pick_up(low)[0], RoundEvent(event::PickedUp{6, 0}));
  RoundRes low2 = solo(s);
  apply_shot_end(low2, rest(290, Lie::Green));
  EXPECT_EQ(concede_putt(low2)[0], RoundEvent(event::Given{2, 0}));
  EXPECT_EQ(low2.players[0].ball, (Point3{0, 300, 0}));

  // Without a maximum a pick-up counts two more strokes.
  GameSetup free = s;
  free.max_over_par.reset();
  RoundRes f = solo(free);
  apply_shot_end(f, rest(100, Lie::Rough));
  EXPECT_EQ(pick_up(f)[0], RoundEvent(event::PickedUp{3, 0}));

  // Extreme pars and maxima do not overflow.
  GameSetup huge = s;
  huge.max_over_par = std::numeric_limits<std::uint32_t>::max();
  RoundRes h = solo(huge, std::numeric_limits<std::uint32_t>::max());
  // Par plus the maximum is 8589934590, too large for 32 bits. It has to be added in a wider type
  // and then held at the largest int32.
  EXPECT_EQ(pick_up(h)[0], RoundEvent(event::PickedUp{std::numeric_limits<std::int32_t>::max(), 0}));
}

TEST(ShotEnd, RehitRestoresAndAddsAStroke) {
  RoundRes r = solo();
  EXPECT_FALSE(rehit_last_shot(r));
  const RoundRes before = r;
  apply_shot_end(r, rest(200, Lie::Fairway));
  ASSERT_TRUE(r.undo.has_value());
  // The undo is a snapshot of the whole round taken before the shot. Rehitting restores it, adds
  // one stroke to the restored 0 and uses the snapshot up, so a second rehit has nothing to go
  // back to.
  EXPECT_EQ(*r.undo.get(), before);
  EXPECT_TRUE(rehit_last_shot(r));
  EXPECT_EQ(r.players[0].strokes, 1);
  EXPECT_EQ(r.players[0].ball, (Point3{0, 0, 0}));
  EXPECT_FALSE(r.undo.has_value());
  EXPECT_FALSE(rehit_last_shot(r));
}

TEST(ShotEnd, DropMovesTheBallWithoutChangingThePlayer) {
  RoundRes r = make_round({straight_hole(1, 4, 300)}, setup_with(Format::StrokePlay, {player("A"), player("B")}));
  drop_ball(r, {3, 40, 1}, Lie::Rough, 1);
  EXPECT_EQ(r.players[0].ball, (Point3{3, 40, 1}));
  EXPECT_EQ(r.players[0].lie, Lie::Rough);
  EXPECT_EQ(r.players[0].strokes, 1);
  // The turn stays with A, although B on the tee is farther from the pin: a drop does not choose
  // the next player. It does leave a snapshot for undoing.
  EXPECT_EQ(r.player, 0u);
  EXPECT_TRUE(r.undo.has_value());
}

GameSetup scramble_of_three(bool auto_pick) {
  GameSetup s = setup_with(Format::Scramble, {player("A"), player("B"), player("C")});
  s.auto_pick = auto_pick;
  return s;
}

TEST(TeamShots, ManualChoiceWaitsForEveryMember) {
  RoundRes r = make_round({straight_hole(1, 4, 300)}, scramble_of_three(false));
  EXPECT_TRUE(apply_shot_end(r, rest(200, Lie::Fairway)).empty());  // a try raises nothing
  EXPECT_EQ(r.player, 1u);
  EXPECT_EQ(r.players[0].ball, (Point3{0, 200, 0}));  // the hitter's own ball shows the try
  EXPECT_EQ(r.teams[0].strokes, 0);
  apply_shot_end(r, rest(220, Lie::Rough));
  EXPECT_EQ(r.player, 2u);
  EXPECT_EQ(apply_shot_end(r, oob()), (RoundEvents{event::ChoicePending{0}}));
  ASSERT_TRUE(r.pending_choice.has_value());
  EXPECT_EQ(r.pending_choice->shots.size(), 3u);
  EXPECT_TRUE(r.team_shots.empty());

  // While the choice is pending nothing else applies, and the undo stays.
  const RoundRes waiting = r;
  EXPECT_TRUE(apply_shot_end(r, holed()).empty());
  EXPECT_TRUE(pick_up(r).empty());
  EXPECT_TRUE(concede_putt(r).empty());
  drop_ball(r, {0, 0, 0}, Lie::Rough, 1);
  EXPECT_EQ(r, waiting);

  // An index beyond the list takes the last try (the out of bounds).
  const RoundEvents ev = choose_team_shot(r, 9);
  EXPECT_EQ(ev[0], RoundEvent(event::TeamChose{0, 2}));
  EXPECT_EQ(ev[1], RoundEvent(event::Stroke{1, true, 2}));
  // One stroke and one penalty, charged only now that the try is chosen. The members' own counts
  // have to follow the team's.
  EXPECT_EQ(r.teams[0].strokes, 2);
  EXPECT_FALSE(r.pending_choice.has_value());
  for (std::size_t m : r.teams[0].members) EXPECT_EQ(r.players[m].strokes, 2);
  EXPECT_TRUE(choose_team_shot(r, 0).empty());
}

TEST(TeamShots, AutomaticChoiceWeighsTheLie) {
  RoundRes r = make_round({straight_hole(1, 4, 300)}, scramble_of_three(true));
  apply_shot_end(r, rest(277, Lie::Fairway));  // 23 m x 1.05 = 24.15
  apply_shot_end(r, rest(280, Lie::Rough));    // 20 m x 1.2 = 24
  // Each try scores its distance to the pin times a lie factor, plus 60 for water, and the lowest
  // wins: 24 beats 24.15 and 70.5.
  const RoundEvents ev = apply_shot_end(r, water(290, Lie::Fairway));  // 10 x 1.05 + 60
  EXPECT_EQ(ev[0], RoundEvent(event::TeamChose{0, 1}));
  EXPECT_EQ(r.teams[0].ball, (Point3{0, 280, 0}));
  EXPECT_EQ(r.teams[0].lie, Lie::Rough);
  // Out of bounds is measured from where the ball was hit, 300 m, plus a million, so a try of
  // ordinary length that stays in play beats it.
  EXPECT_EQ(team_try_score(oob(), {0, 0, 0}, {0, 300, 0}), 1'000'300.0);
}

TEST(TeamShots, HoledTryEndsTheTeamShotAtOnce) {
  RoundRes r = make_round({straight_hole(1, 4, 300)}, scramble_of_three(false));
  apply_shot_end(r, rest(200, Lie::Fairway));
  // B's holed ball ends the hole before C has hit and without a pending choice, even with
  // auto_pick off. C still receives the team's score.
  const RoundEvents ev = apply_shot_end(r, holed());
  EXPECT_EQ(ev, (RoundEvents{event::Stroke{1, false, 1}, event::TeamDone{1, 0}, event::HoleDone{0},
                             event::RoundOver{}}));
  EXPECT_EQ(r.teams[0].scores[0], 1u);
  for (const auto& p : r.players) EXPECT_EQ(p.scores[0], 1u);
}

TEST(TeamShots, OneMemberTeamNeverWaits) {
  GameSetup s = setup_with(Format::Scramble, {player("A", 1), player("B", 2)});
  s.auto_pick = false;
  RoundRes r = make_round({straight_hole(1, 4, 300)}, s);
  const RoundEvents ev = apply_shot_end(r, rest(200, Lie::Fairway));
  EXPECT_EQ(ev[0], RoundEvent(event::TeamChose{0, 0}));
  EXPECT_FALSE(r.pending_choice.has_value());
  EXPECT_EQ(r.player, 1u);
}

TEST(TeamShots, ShambleMembersPlayTheirOwnBallsAfterTheDrive) {
  GameSetup s = setup_with(Format::Shamble, {player("A"), player("B")});
  RoundRes r = make_round({straight_hole(1, 4, 300)}, s);
  apply_shot_end(r, rest(180, Lie::Rough));
  // B's drive is kept: 100 m x 1.05 = 105 beats A's 120 m x 1.2 = 144. Both players then take over
  // its place, lie and stroke, and the current ball becomes a player's own instead of the team's.
  apply_shot_end(r, rest(200, Lie::Fairway));
  EXPECT_TRUE(r.drive_chosen[0]);
  for (const auto& p : r.players) {
    EXPECT_EQ(p.ball, (Point3{0, 200, 0}));
    EXPECT_EQ(p.strokes, 1);
    EXPECT_EQ(p.lie, Lie::Fairway);
  }
  EXPECT_EQ(current_ball(r).ball, BallRef::player(r.player));
}

TEST(TeamShots, RehitOnATeamBallKeepsMembersInStep) {
  RoundRes r = make_round({straight_hole(1, 4, 300)}, setup_with(Format::AlternateShot, {player("A"), player("B")}));
  apply_shot_end(r, rest(200, Lie::Fairway));
  EXPECT_EQ(r.player, 1u);
  ASSERT_TRUE(rehit_last_shot(r));
  // The snapshot brings back A as hitter, and the added stroke goes to the shared ball and to both
  // members.
  EXPECT_EQ(r.player, 0u);
  EXPECT_EQ(r.teams[0].strokes, 1);
  for (const auto& p : r.players) EXPECT_EQ(p.strokes, 1);
}

TEST(RandomPutts, SameHoleBallAndDistanceGiveTheSameCount) {
  int ones_near = 0, threes_far = 0, ones_far = 0;
  for (int k = 0; k < 500; ++k) {
    const double near = 0.3 + k * 1e-3;
    const double far = 25.0 + k * 1e-3;
    const auto a = random_putts(3, 1, false, near);
    EXPECT_EQ(a, random_putts(3, 1, false, near));
    ones_near += a == 1;
    const auto b = random_putts(3, 1, true, far);
    EXPECT_GE(b, 1);
    EXPECT_LE(b, 3);
    threes_far += b == 3;
    ones_far += b == 1;
  }
  EXPECT_GT(ones_near, 450);  // about 99 % one-putts at 30 cm
  EXPECT_GT(threes_far, 80);  // about a third of three-putts at 25 m
  EXPECT_LT(ones_far, 10);
  // Odd distances stay defined.
  for (double d : {-1.0, 0.0, 1e30, std::numeric_limits<double>::infinity()}) {
    // Converting a double to an integer type that can't hold it is undefined in C++, so distances
    // like these have to be bounded before any such conversion.
    const auto n = random_putts(0, 0, false, d);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 3);
  }
  // Player and team balls of the same index draw differently.
  int differ = 0;
  // Counts run only from 1 to 3 and can agree by chance, so one difference in 200 draws is enough.
  for (int k = 0; k < 200; ++k) differ += random_putts(1, 2, false, 4.0 + k * 0.01) != random_putts(1, 2, true, 4.0 + k * 0.01);
  EXPECT_GT(differ, 0);
}

TEST(RandomPutts, ApplyToBallsOnTheGreen) {
  GameSetup s;
  s.gimme_m = 0.0;
  s.auto_putt = AutoPutt{AutoPuttKind::Random};
  RoundRes r = solo(s);
  const double d = 3.0;
  apply_shot_end(r, rest(300 - d, Lie::Green));
  EXPECT_TRUE(r.players[0].holed);
  // The expected score repeats the draw for hole 0, player ball 0. This needs the very same
  // distance, and 300 - (300 - 3) is exactly 3 in doubles.
  EXPECT_EQ(r.players[0].scores[0], std::uint32_t(1 + random_putts(0, 0, false, d)));
}

}  // namespace
}  // namespace quorvane
