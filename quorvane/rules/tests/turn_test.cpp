#include "quorvane/rules/turn.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "quorvane/rules/scores.hpp"
#include "quorvane/rules/shot_end.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using namespace quorvane::testing;

// The scripted round: two holes (par 4 of 300 m, par 3 of 150 m), four
// players Ann, Bob, Cid, Dee with team numbers 5, 5, 2, 2 (so Cid & Dee are
// team 0). Each shot's end depends on the hole, the hitter and the strokes of
// the ball before the shot; anything unscripted is holed.
ShotEnd scripted(std::size_t hole, std::size_t hitter, std::int32_t strokes) {
  static const std::map<std::tuple<std::size_t, std::size_t, std::int32_t>, ShotEnd> script = {
      // hole 1, pin at y = 300
      {{0, 0, 0}, rest(200, Lie::Fairway)},
      {{0, 0, 1}, rest(295, Lie::Green)},
      {{0, 1, 0}, rest(180, Lie::Rough)},
      {{0, 1, 1}, water(250, Lie::Rough)},
      {{0, 1, 3}, rest(299.5, Lie::Green)},  // inside the gimme
      {{0, 2, 0}, oob()},
      {{0, 2, 2}, rest(210, Lie::Fairway)},
      {{0, 2, 3}, rest(290, Lie::Green)},
      {{0, 3, 0}, rest(220, Lie::Fairway)},
      // hole 2, pin at y = 150
      {{1, 0, 0}, rest(140, Lie::Green)},
      {{1, 1, 0}, rest(142, Lie::Bunker)},
      {{1, 1, 1}, rest(148, Lie::Green)},
      {{1, 2, 0}, rest(130, Lie::Green)},
      {{1, 3, 0}, rest(145, Lie::Green)},
  };
  const auto it = script.find({hole, hitter, strokes});
  return it == script.end() ? holed() : it->second;
}

struct Played {
  std::string hitters;  // one digit per shot, in playing order
  RoundEvents events;
  RoundRes round;
};

Played play_script(Format format, Rotation rotation) {
  GameSetup s = setup_with(format, {player("Ann", 5), player("Bob", 5), player("Cid", 2), player("Dee", 2)});
  s.rotation = rotation;
  Played out{{}, {}, make_round({straight_hole(1, 4, 300), straight_hole(2, 3, 150)}, s)};
  for (int guard = 0; guard < 100 && !out.round.over; ++guard) {
    const std::size_t hitter = out.round.player;
    const ShotEnd end = scripted(out.round.hole, hitter, current_ball(out.round).strokes);
    out.hitters += static_cast<char>('0' + hitter);
    for (auto& e : apply_shot_end(out.round, end)) out.events.push_back(std::move(e));
  }
  return out;
}

template <class E>
std::vector<E> events_of(const RoundEvents& events) {
  std::vector<E> out;
  for (const auto& e : events) {
    if (const auto* x = std::get_if<E>(&e)) out.push_back(*x);
  }
  return out;
}

using Scores = std::vector<std::optional<std::uint32_t>>;

struct FormatCase {
  Format format;
  // Hitters by order of play: Classic, PlayOutHole, PuttOut.
  std::string classic, play_out, putt_out;
  std::vector<Scores> player_scores;
  std::vector<Scores> team_scores;
  std::vector<std::string> standings;
};

// Individual scores of the script: Ann 3 2, Bob 5 3, Cid 5 2, Dee 2 2.
const std::vector<Scores> individual = {{3, 2}, {5, 3}, {5, 2}, {2, 2}};

const FormatCase format_cases[] = {
    {Format::StrokePlay, "012321023120" "301220131", "000111222233" "330011122", "012321023120" "301212031",
     individual, {}, {"Ann : -2", "Bob : +1", "Cid : E", "Dee : -3"}},
    {Format::MatchPlay, "012321023120" "301220131", "000111222233" "330011122", "012321023120" "301212031",
     individual, {}, {"Cid & Dee gagne 1 UP"}},
    {Format::Stableford, "012321023120" "301220131", "000111222233" "330011122", "012321023120" "301212031",
     individual, {}, {"Ann : 6 pts", "Bob : 3 pts", "Cid : 4 pts", "Dee : 7 pts"}},
    {Format::Skins, "012321023120" "301220131", "000111222233" "330011122", "012321023120" "301212031",
     individual, {}, {"Ann : 0 skin(s)", "Bob : 0 skin(s)", "Cid : 0 skin(s)", "Dee : 1 skin(s)"}},
    // Team formats: team 0 = Cid & Dee, team 1 = Ann & Bob.
    {Format::Scramble, "23010120" "230102", "23201010" "232010", "23010120" "230102",
     {{3, 2}, {3, 2}, {2, 2}, {2, 2}}, {{2, 2}, {3, 2}}, {"Cid & Dee : -3", "Ann & Bob : -2"}},
    {Format::BestBall, "230121023120" "302120131", "222233000111" "330022111", "230121023120" "302112031",
     individual, {{2, 2}, {3, 2}}, {"Cid & Dee : -3", "Ann & Bob : -2"}},
    {Format::AlternateShot, "20310" "3102", "23010" "3210", "20310" "3102",
     {{4, 2}, {4, 2}, {3, 2}, {3, 2}}, {{3, 2}, {4, 2}}, {"Cid & Dee : -2", "Ann & Bob : -1"}},
    {Format::Shamble, "2301012310" "230101231", "2330111200" "233011120", "2301012310" "230101231",
     {{3, 2}, {5, 3}, {2, 2}, {2, 2}}, {{2, 2}, {3, 2}}, {"Cid & Dee : -3", "Ann & Bob : -2"}},
};

TEST(ScriptedRound, EveryFormatUnderEveryOrderOfPlay) {
  const Rotation rotations[] = {Rotation::Classic, Rotation::PlayOutHole, Rotation::PuttOut};
  for (const auto& c : format_cases) {
    for (Rotation rot : rotations) {
      SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(c.format) << ", rotation "
                                        << static_cast<int>(rot));
      const Played p = play_script(c.format, rot);
      const std::string& expected =
          rot == Rotation::Classic ? c.classic : (rot == Rotation::PlayOutHole ? c.play_out : c.putt_out);
      EXPECT_EQ(p.hitters, expected);
      ASSERT_TRUE(p.round.over);
      EXPECT_EQ(p.round.hole, 1u);
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.round.players[i].scores, c.player_scores[i]) << i;
      ASSERT_EQ(p.round.teams.size(), c.team_scores.size());
      for (std::size_t t = 0; t < c.team_scores.size(); ++t) EXPECT_EQ(p.round.teams[t].scores, c.team_scores[t]);
      EXPECT_EQ(standings_lines(p.round), c.standings);

      // Every hole closes once, then the round ends, last.
      const auto done = events_of<event::HoleDone>(p.events);
      ASSERT_EQ(done.size(), 2u);
      EXPECT_EQ(done[0].hole, 0u);
      EXPECT_EQ(done[1].hole, 1u);
      EXPECT_TRUE(std::holds_alternative<event::RoundOver>(p.events.back()));
      EXPECT_EQ(events_of<event::RoundOver>(p.events).size(), 1u);
      // One Stroke event per shot, naming its hitter; team tries count only
      // once chosen (Scramble: 2 + 2 and 3 + 2 strokes).
      const auto strokes = events_of<event::Stroke>(p.events);
      if (c.format == Format::Scramble) {
        EXPECT_EQ(strokes.size(), 9u);
      } else if (c.format != Format::Shamble) {
        ASSERT_EQ(strokes.size(), expected.size());
        for (std::size_t k = 0; k < strokes.size(); ++k) {
          EXPECT_EQ(strokes[k].player, std::size_t(expected[k] - '0'));
        }
      }

      const auto skins = events_of<event::SkinWon>(p.events);
      const auto decided = events_of<event::MatchDecided>(p.events);
      if (c.format == Format::Skins) {
        ASSERT_EQ(skins.size(), 1u);  // hole 1 to Dee; hole 2 tied, the skin carries
        EXPECT_EQ(skins[0], (event::SkinWon{1, 3, 0}));
      } else {
        EXPECT_TRUE(skins.empty());
      }
      if (c.format == Format::MatchPlay) {
        ASSERT_EQ(decided.size(), 1u);
        EXPECT_EQ(decided[0].text, "Cid & Dee gagne 1 UP");
        EXPECT_TRUE(p.round.match_decided);
      } else {
        EXPECT_TRUE(decided.empty());
      }
    }
  }
}

TEST(ScriptedRound, TeamFormatsRaiseTeamEventsAndChoices) {
  const Played scramble = play_script(Format::Scramble, Rotation::Classic);
  // Hole 1: Dee's drive kept over Cid's out of bounds, then Ann's twice.
  const auto chose = events_of<event::TeamChose>(scramble.events);
  ASSERT_GE(chose.size(), 3u);
  EXPECT_EQ(chose[0], (event::TeamChose{0, 3}));
  EXPECT_EQ(chose[1], (event::TeamChose{1, 0}));
  EXPECT_EQ(chose[2], (event::TeamChose{1, 0}));
  const auto done = events_of<event::TeamDone>(scramble.events);
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[0], (event::TeamDone{2, 0}));
  EXPECT_EQ(done[1], (event::TeamDone{3, 1}));
  EXPECT_TRUE(events_of<event::HoledOut>(scramble.events).empty());

  const Played best = play_script(Format::BestBall, Rotation::Classic);
  EXPECT_EQ(events_of<event::Given>(best.events), (std::vector<event::Given>{{5, 1}}));
  EXPECT_TRUE(events_of<event::TeamDone>(best.events).empty());
}

TEST(ScriptedRound, MatchStatusAfterTheFirstHole) {
  GameSetup s = setup_with(Format::MatchPlay, {player("Ann"), player("Bob"), player("Cid"), player("Dee")});
  RoundRes r = make_round({straight_hole(1, 4, 300), straight_hole(2, 3, 150)}, s);
  while (r.hole == 0) apply_shot_end(r, scripted(r.hole, r.player, current_ball(r).strokes));
  EXPECT_EQ(match_status(r), (MatchStatus{"Cid & Dee 1 UP (dormie)", false}));
  EXPECT_FALSE(r.over);
}

TEST(TurnOrder, PuttOutPlaysTheBallOffTheGreenFirst) {
  for (Rotation rot : {Rotation::Classic, Rotation::PuttOut}) {
    GameSetup s = setup_with(Format::StrokePlay, {player("A"), player("B")});
    s.rotation = rot;
    RoundRes r = make_round({straight_hole(1, 4, 300)}, s);
    apply_shot_end(r, rest(285, Lie::Green));   // A: 15 m, on the green
    apply_shot_end(r, rest(292, Lie::Bunker));  // B: 8 m, in a bunker
    EXPECT_EQ(r.player, rot == Rotation::PuttOut ? 1u : 0u);
  }
}

TEST(TurnOrder, EqualDistancesGoToFewerStrokesThenHonour) {
  GameSetup s = setup_with(Format::StrokePlay, {player("A"), player("B"), player("C")});
  RoundRes r = make_round({straight_hole(1, 4, 300)}, s);
  apply_shot_end(r, rest(200, Lie::Fairway));        // A: 100 m, 1 stroke
  apply_shot_end(r, water(200, Lie::Fairway));       // B: 100 m, 2 strokes
  apply_shot_end(r, rest(200, Lie::Rough, 1e-7));    // C: 100 m (within 1e-6), 1 stroke
  EXPECT_EQ(r.player, 0u);  // A and C tie on strokes: A comes first in the honour
  apply_shot_end(r, rest(250, Lie::Fairway));
  EXPECT_EQ(r.player, 2u);  // C (1 stroke) before B (2 strokes)
}

TEST(TurnOrder, NextTeeByScoreWithUnscoredBallsLast) {
  GameSetup s = setup_with(Format::StrokePlay, {player("A"), player("B"), player("C")});
  s.rotation = Rotation::PlayOutHole;
  RoundRes r = make_round({straight_hole(1, 4, 300), straight_hole(2, 4, 300)}, s);
  // C has no score on hole 1 (as after a restored round); A scores 4, B 3.
  r.players[2].holed = true;
  for (int k = 0; k < 3; ++k) apply_shot_end(r, rest(100.0 + 50 * k, Lie::Fairway));  // A
  apply_shot_end(r, holed());                                                       // A: 4
  apply_shot_end(r, rest(200, Lie::Fairway));                                       // B
  apply_shot_end(r, rest(299.5, Lie::Green));                                       // B: gimme, 3
  ASSERT_EQ(r.hole, 1u);
  EXPECT_EQ(r.order, (std::vector<BallRef>{BallRef::player(1), BallRef::player(0), BallRef::player(2)}));
  EXPECT_EQ(r.player, 1u);
}

TEST(TurnOrder, MatchDecidedEarlyEndsTheRound) {
  GameSetup s = setup_with(Format::MatchPlay, {player("A"), player("B")});
  RoundRes r = make_round(holes_n(18), s);
  RoundEvents last;
  // A wins holes 1 to 5 and 14; holes 6 to 13 are halved (dormie after 13).
  for (int h = 0; h < 14; ++h) {
    ASSERT_FALSE(r.over) << h;
    last = apply_shot_end(r, holed());  // A: 1
    if (h < 5 || h == 13) {
      apply_shot_end(r, rest(150, Lie::Fairway));
      last = apply_shot_end(r, holed());  // B: 2
    } else {
      last = apply_shot_end(r, holed());  // B: 1
    }
    if (h == 12) {
      EXPECT_EQ(match_status(r).text, "A 5 UP (dormie)");
    }
  }
  EXPECT_TRUE(r.over);
  EXPECT_EQ(r.hole, 13u);
  ASSERT_GE(last.size(), 3u);
  EXPECT_EQ(last[last.size() - 2], RoundEvent(event::MatchDecided{"A gagne 6 & 4"}));
  EXPECT_EQ(last.back(), RoundEvent(event::RoundOver{}));
  // A finished round ignores further shots.
  EXPECT_TRUE(apply_shot_end(r, holed()).empty());
}

}  // namespace
}  // namespace quorvane
