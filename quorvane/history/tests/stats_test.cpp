/*
 * Checks how a round's scores and shot logs become player statistics, result labels and an index
 * estimate. The statistics cases build a round with `round_with_pars`, set its scores by hand and
 * pass a separate shot list, so the two can be made to disagree: a hole with shots but no score,
 * or with fewer shots than strokes. The index cases never play a round; they feed `index_estimate`
 * with records made by `saved`, in which the result to par is set independently of the scores.
 */
#include "quorvane/history/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "quorvane/history/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using testing::shot_log;

// One player, holes with the given pars, scores set by the test.
RoundRes round_with_pars(std::vector<std::uint32_t> pars, std::size_t players = 1) {
  std::vector<HoleSetup> holes;
  for (std::size_t i = 0; i < pars.size(); ++i) {
    // Hole numbers start at 1, while the `hole` given to `drive` and `shot_log` is a zero-based
    // position in this list.
    holes.push_back(testing::straight_hole(static_cast<std::uint32_t>(i + 1), pars[i], 300.0));
  }
  std::vector<PlayerSetup> setup;
  // Names run J1, J2 and so on; the player records test relies on them.
  for (std::size_t p = 0; p < players; ++p) setup.push_back(testing::player("J" + std::to_string(p + 1)));
  return testing::make_round(std::move(holes), testing::setup_with(Format::StrokePlay, setup));
}

// A tee shot by player 0. The club matters as well as the lie: the driving distances take "DR"
// shots only, while a fairway can be hit with another club.
ShotLog drive(std::uint64_t hole, std::optional<Lie> after, double total, std::string club = "DR") {
  ShotLog s = shot_log(hole, 0, std::move(club), Lie::Tee, after);
  s.total = total;
  return s;
}

TEST(HistoryStats, PuttsIncludeTheConcededOnes) {
  RoundRes round = round_with_pars({4});
  round.players[0].scores = {4};
  const std::vector<ShotLog> shots = {
      drive(0, Lie::Fairway, 250.0),
      shot_log(0, 0, "I8", Lie::Fairway, Lie::Green),
      shot_log(0, 0, "PT", Lie::Green, Lie::Green),
  };
  const PlayerStats s = round_stats(round, shots, 0);
  // The logged shots stop on the green one stroke short of the score, so the missing stroke is
  // counted as a conceded putt.
  EXPECT_EQ(s.putts, 2u);  // 1 played + min(4 - 3, 3)
  EXPECT_EQ(s.holes, 1u);
  EXPECT_EQ(s.penalties, 0u);
  EXPECT_EQ(s.fairways_hit, 1u);
  // The second stroke reaches the green, and a par 4 allows 4 - 2 = 2 strokes for that.
  EXPECT_EQ(s.gir, 1u);

  // At most three putts are added; none when the last shot is off the green.
  round.players[0].scores = {10};
  // The score leaves 10 - 3 = 7 strokes unlogged, but only three are added to the putt that was
  // played.
  EXPECT_EQ(round_stats(round, shots, 0).putts, 4u);
  std::vector<ShotLog> off = shots;
  // The last shot is still a putt, so it keeps its own count of 1; only the added putts depend on
  // where it ended.
  off.back().lie_after = Lie::Fringe;
  EXPECT_EQ(round_stats(round, off, 0).putts, 1u);
}

TEST(HistoryStats, FairwaysAndDrives) {
  RoundRes round = round_with_pars({3, 4, 5, 4, 4});
  round.players[0].scores = {3, 5, 5, std::nullopt, 4};
  const std::vector<ShotLog> shots = {
      drive(0, Lie::Fairway, 200.0),               // par 3: nothing
      drive(1, Lie::Rough, 240.0),                 // chance, no fairway, a drive
      drive(2, Lie::Fairway, 260.0, "W3"),         // chance, fairway, not a drive
      drive(3, Lie::Fairway, 300.0),               // no score: nothing
      drive(4, Lie::Fairway, std::nan("")),        // a drive that is not a number
      shot_log(1, 0, "I9", Lie::Rough, Lie::Green),
      shot_log(4, 1, "DR", Lie::Tee, Lie::Fairway),  // another player
  };
  const PlayerStats s = round_stats(round, shots, 0);
  // Holes 0, 1, 2 and 4 have a score. Chances come from holes 1, 2 and 4, and fairways from 2 and
  // 4. Were hole 3 not left out, its 300 would become the longest drive.
  EXPECT_EQ(s.holes, 4u);
  EXPECT_EQ(s.fairway_chances, 3u);
  EXPECT_EQ(s.fairways_hit, 2u);
  EXPECT_TRUE(std::isnan(s.drive_avg));  // the mean takes every drive
  EXPECT_EQ(s.drive_max, 240.0);         // the largest ignores what is not a number

  RoundRes two = round_with_pars({4, 4});
  two.players[0].scores = {4, 4};
  const std::vector<ShotLog> drives = {drive(0, Lie::Rough, 240.0), drive(1, Lie::Fairway, 250.0)};
  const PlayerStats d = round_stats(two, drives, 0);
  EXPECT_EQ(d.drive_avg, 245.0);
  EXPECT_EQ(d.drive_max, 250.0);
}

TEST(HistoryStats, GreensInRegulation) {
  struct Case {
    const char* what;
    std::vector<ShotLog> shots;
    std::uint32_t gir;
  };
  // The penalty is charged to the tee shot, so the approach that reaches the green counts as
  // stroke 3, one more than a par 4 allows.
  ShotLog water = shot_log(0, 0, "DR", Lie::Tee, Lie::Fairway, false, 1);
  const std::vector<Case> cases = {
      {"in two", {drive(0, Lie::Fairway, 250.0), shot_log(0, 0, "I8", Lie::Fairway, Lie::Green)}, 1},
      {"in two with a penalty", {water, shot_log(0, 0, "I8", Lie::Fairway, Lie::Green)}, 0},
      {"chip-in in two", {drive(0, Lie::Fairway, 250.0), shot_log(0, 0, "PW", Lie::Fairway, std::nullopt, true)}, 1},
      {"in three",
       {drive(0, Lie::Rough, 250.0), shot_log(0, 0, "I8", Lie::Rough, Lie::Bunker),
        shot_log(0, 0, "SW", Lie::Bunker, Lie::Green)},
       0},
      {"never reached", {drive(0, Lie::Rough, 250.0)}, 0},
      {"only the first arrival counts",
       {drive(0, Lie::Fairway, 250.0), shot_log(0, 0, "I8", Lie::Fairway, Lie::Fringe),
        shot_log(0, 0, "PT", Lie::Fringe, Lie::Green)},
       0},
  };
  RoundRes round = round_with_pars({4});
  // The score is the same for each case, so only the shots can change the outcome. A holed shot
  // has no lie after it, yet it must count as reaching the green, as the chip-in shows.
  round.players[0].scores = {5};
  for (const Case& c : cases) EXPECT_EQ(round_stats(round, c.shots, 0).gir, c.gir) << c.what;

  // Par 1 and 2: never a green in regulation, and no overflow on par - 2.
  RoundRes tiny = round_with_pars({1});
  tiny.players[0].scores = {1};
  // In unsigned 32-bit arithmetic 1 - 2 wraps to 4294967295, and this holed first stroke would
  // then pass as a green in regulation.
  EXPECT_EQ(round_stats(tiny, std::vector<ShotLog>{shot_log(0, 0, "PT", Lie::Tee, std::nullopt, true)}, 0).gir, 0u);
}

TEST(HistoryStats, PlayerRecords) {
  RoundRes round = round_with_pars({4, 3, 5}, 2);
  round.players[0].handicap = 12.5;
  // Only holes with a score enter the sums: 3 + 3 = 6 strokes against pars 4 + 5 = 9 gives -3. The
  // par 3 adds to neither side.
  round.players[0].scores = {3, std::nullopt, 3};
  round.players[1].scores = {std::nullopt, std::nullopt, std::nullopt};
  std::vector<ShotLog> shots = {shot_log(0, 0, "DR", Lie::Tee, Lie::Fairway, false, 2)};
  const std::vector<PlayerRecord> recs = player_records(round, shots);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].name, "J1");
  EXPECT_EQ(recs[0].handicap, 12.5);
  EXPECT_EQ(recs[0].total, 6u);
  EXPECT_EQ(recs[0].to_par, -3);
  EXPECT_EQ(recs[0].stats.penalties, 2u);
  EXPECT_EQ(recs[0].stats.holes, 2u);
  EXPECT_EQ(recs[1].total, 0u);
  EXPECT_EQ(recs[1].to_par, 0);
  EXPECT_EQ(recs[1].stats, PlayerStats{});
  // The single-player call must agree with the entry from the full list.
  EXPECT_EQ(player_record_of(round, shots, 1), recs[1]);

  // A player who picked up everything without a shot counts holes only.
  round.players[1].scores = {6, 5, 7};
  const PlayerStats picked = round_stats(round, shots, 1);
  EXPECT_EQ(picked.holes, 3u);
  EXPECT_EQ(picked.putts + picked.fairway_chances + picked.gir, 0u);
}

TEST(HistoryStats, ResultLabels) {
  std::vector<PlayerRecord> recs(3);
  recs[0].name = "Ana";
  recs[0].total = 85;
  recs[0].to_par = 13;
  recs[1].name = "Bo";
  recs[1].total = 70;
  recs[1].to_par = -2;
  recs[2].name = "Cé";
  recs[2].total = 72;
  // Labels keep the order of the records instead of ranking by total. The third record leaves
  // `to_par` at its default, which is shown as E.
  EXPECT_EQ(player_result_labels(recs), (std::vector<std::string>{"Ana 85 (+13)", "Bo 70 (-2)", "Cé 72 (E)"}));
}

SavedRound saved(std::int64_t to_par, std::size_t holes = 18, Format format = Format::StrokePlay,
                 bool complete = true, std::string name = "Ana") {
  SavedRound s;
  s.record.format = format;
  s.record.pars.assign(holes, 4);
  PlayerRecord p;
  p.name = std::move(name);
  p.scores.assign(holes, 4);
  // An incomplete record loses its fourth score, so `holes` must be at least 4 when `complete` is
  // false.
  if (!complete) p.scores[3].reset();
  p.to_par = to_par;
  s.record.players = {p};
  return s;
}

TEST(HistoryStats, IndexEstimate) {
  std::vector<SavedRound> rounds = {saved(10), saved(20)};
  // Two rounds are too few for an estimate; the third one makes it available.
  EXPECT_FALSE(index_estimate(rounds, "Ana").has_value());
  rounds.push_back(saved(30));
  EXPECT_EQ(index_estimate(rounds, "Ana"), (IndexEstimate{20.0, 3}));

  // Eight values: the six lowest are averaged.
  rounds = {};
  for (int v : {9, 1, 8, 2, 7, 3, 6, 4}) rounds.push_back(saved(v));
  // 1 + 2 + 3 + 4 + 6 + 7 = 23, leaving out 8 and 9. The second field counts the rounds
  // considered, here 8, not the six averaged.
  EXPECT_EQ(index_estimate(rounds, "Ana"), (IndexEstimate{23.0 / 6.0, 8}));

  // Rounds that never count; names compared byte for byte.
  rounds = {saved(1), saved(2), saved(-50, 9), saved(-50, 18, Format::MatchPlay), saved(-50, 18, Format::StrokePlay, false),
            saved(-50, 18, Format::StrokePlay, true, "ana")};
  // Only the first two rounds qualify. The others fail in turn on nine holes, match play, a
  // missing score and a name in another case; their -50 would show at once in the mean if one
  // slipped in.
  EXPECT_FALSE(index_estimate(rounds, "Ana").has_value());
  rounds.push_back(saved(3));
  EXPECT_EQ(index_estimate(rounds, "Ana"), (IndexEstimate{2.0, 3}));

  // The first complete record of the name in a round is the one taken.
  SavedRound both = saved(5);
  both.record.players.insert(both.record.players.begin(), saved(-40, 18, Format::StrokePlay, false).record.players[0]);
  both.record.players.push_back(saved(-30).record.players[0]);
  // Three copies reach the minimum number of rounds, and each must give 5, not the incomplete -40
  // before it or the -30 after it.
  rounds = {both, both, both};
  EXPECT_EQ(index_estimate(rounds, "Ana"), (IndexEstimate{5.0, 3}));

  // 31 qualifying rounds: only the 30 newest (the end of the list) count.
  rounds = {saved(-100)};
  for (int i = 0; i < 30; ++i) rounds.push_back(saved(10));
  // The -100 at the front is the oldest round; counting it would pull the mean below 10.
  EXPECT_EQ(index_estimate(rounds, "Ana"), (IndexEstimate{10.0, 30}));
}

}  // namespace
}  // namespace quorvane
