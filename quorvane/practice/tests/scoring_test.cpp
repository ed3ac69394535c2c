/*
 * Checks the scoring rules directly on run objects, without logging, toasts or files. Each test
 * builds a run, feeds it misses, carries or shot ends, and compares both the returned result and
 * the state the run moved to. Runs advance themselves: an attempt call scores the shot, picks the
 * next player, station, level or hole, and marks the end, after which further calls have no
 * effect. The ranking functions read a run as it stands, even before it is finished.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/scoring.hpp"

namespace quorvane::practice {
namespace {

// One attempt by default, so a single shot finishes a one-station drill.
DrillStation station(double d, StationLie lie, std::uint32_t attempts = 1) {
  DrillStation s;
  s.label = "s";
  s.distance_m = d;
  s.lie = lie;
  s.attempts = attempts;
  return s;
}

// Points fall in a straight line from 100 at the pin to 0 at a window's edge. The cases fit a
// window of 20% of the distance, but at least 5 m, or 2.5 m on the green. For example, 8 m on the
// green gives 1.6, raised to 2.5, so a 1 m miss earns 100 x (1 - 1 / 2.5) = 60.
TEST(PracticeScoring, ProximityPoints) {
  struct Case {
    double distance;
    StationLie lie;
    double miss;
    bool holed;
    double points;
    double recorded_miss;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {
           // Recorded misses differ from the input in two situations: a holed ball is stored as 0
           // even when 3 was passed, and an infinite or NaN miss is stored as the station distance
           // with no points.
           Case{100, StationLie::Fairway, 10, false, 50, 10},
           Case{100, StationLie::Fairway, 25, false, 0, 25},
           Case{100, StationLie::Fairway, 3, true, 100, 0},
           Case{4, StationLie::Green, 1.25, false, 50, 1.25},
           Case{20, StationLie::Fairway, 5, false, 0, 5},
           Case{20, StationLie::Fairway, 2.5, false, 50, 2.5},
           Case{8, StationLie::Green, 1, false, 60, 1},
           Case{20, StationLie::Fairway, 0, false, 100, 0},
           Case{20, StationLie::Fairway, inf, false, 0, 20},
           Case{20, StationLie::Fairway, std::nan(""), false, 0, 20},
       }) {
    auto d = make_station_drill(StationDrillMode::Custom, "t", "k", {}, {station(c.distance, c.lie)});
    const auto a = proximity_points(d, c.miss, c.holed);
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->points, c.points, 1e-9) << c.distance << " " << c.miss;
    EXPECT_EQ(a->miss_m, c.recorded_miss);
    EXPECT_EQ(a->holed, c.holed);
    EXPECT_TRUE(d.finished);
    // A finished drill refuses the shot and returns nothing, so a late shot cannot alter the
    // score.
    EXPECT_FALSE(proximity_points(d, 1, false).has_value());
  }
}

TEST(PracticeScoring, StationOrderLoopingAndRanking) {
  auto d = make_station_drill(StationDrillMode::Sixty, "t", "k", {"A", "B"},
                              {station(20, StationLie::Fairway, 2), station(30, StationLie::Fairway, 1)});
  // Players alternate after each shot, and a station is left only when both have used all their
  // attempts there.
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (station, player)
  while (!d.finished) {
    order.emplace_back(d.station, d.player);
    // A hits the pin each time and B misses by 100 m, so over three tries the totals are 300 and
    // 0.
    proximity_points(d, d.player == 0 ? 0.0 : 100.0, false);
  }
  const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(order, expected);
  // At the end station stays on the last valid index, so it can still be used for lookup, while
  // station_number has gone on to 3.
  EXPECT_EQ(d.station, 1u);
  EXPECT_EQ(d.station_number, 3u);
  EXPECT_EQ(d.attempts[0][0].size(), 2u);
  const auto ranking = drill_ranking(d);
  EXPECT_EQ(ranking[0], (std::pair<std::size_t, double>{0, 300.0}));
  EXPECT_EQ(ranking[1], (std::pair<std::size_t, double>{1, 0.0}));

  auto loop = make_station_drill(StationDrillMode::Playground, "t", "k", {}, {station(20, StationLie::Fairway)});
  // With looping set, passing the last station returns to the first and counts a lap instead of
  // finishing. On a single station, two shots make two laps.
  loop.looping = true;
  proximity_points(loop, 1, false);
  proximity_points(loop, 1, false);
  EXPECT_FALSE(loop.finished);
  EXPECT_EQ(loop.lap, 2u);
  EXPECT_EQ(loop.station, 0u);

  // Without stations there is nothing to play, so the drill is finished from the start; an empty
  // player list still gets one default name.
  auto none = make_station_drill(StationDrillMode::Custom, "t", "k", {}, {});
  EXPECT_TRUE(none.finished);
  EXPECT_EQ(none.players, std::vector<std::string>{"Joueur 1"});
  // equal totals keep player order
  auto tie = make_station_drill(StationDrillMode::Custom, "t", "k", {"A", "B"}, {station(20, StationLie::Fairway)});
  EXPECT_EQ(drill_ranking(tie)[0].first, 0u);
}

// Ratings are compared exactly, as whole numbers. The same miss is worth more from further away; a
// poor shot stops at 0 instead of going negative, and an infinite miss also gives 0.
TEST(PracticeScoring, ShotRating) {
  struct Case {
    double miss, distance;
    bool green;
    double rating;
  };
  for (const Case& c : {Case{0, 100, false, 1100}, Case{8, 150, false, 1003}, Case{3, 91.44, false, 1093},
                        Case{1.5, 6, true, 708}, Case{20, 45.72, false, 470}, Case{30, 300, false, 852},
                        Case{2, 0.5, true, 0}, Case{std::numeric_limits<double>::infinity(), 10, false, 0}}) {
    EXPECT_EQ(shot_rating(c.miss, c.distance, c.green), c.rating) << c.miss << " at " << c.distance;
  }
  // Compares text, since the label is a C string and EXPECT_EQ would compare pointers.
  EXPECT_STREQ(rating_label(1000), "Tour");
  EXPECT_STREQ(rating_label(899.5), "Index 10");
  EXPECT_STREQ(rating_label(10), "Débutant");
}

// Uses the first built-in ladder in yards, with its pass rule replaced by the given successes out
// of attempts.
LadderRun ladder(std::uint32_t successes, std::uint32_t attempts, bool restart = false) {
  LadderSetup s = ladder_preset_builtin(0, true);
  s.successes = successes;
  s.attempts = attempts;
  s.restart_on_fail = restart;
  return make_ladder_run(s);
}

TEST(PracticeScoring, Ladder) {
  using K = LadderEventKind;
  auto run = ladder(2, 3);
  // level 0 (25 yd = 22.86 m): window 2.7432 m; failing the first level stays at level 0
  EXPECT_EQ(ladder_attempt(run, 0), (std::vector<LadderEvent>{{K::Miss, 0}}));
  // The level fails after two misses, without a third try: one remaining attempt can no longer
  // give the two successes needed.
  EXPECT_EQ(ladder_attempt(run, 0), (std::vector<LadderEvent>{{K::Miss, 0}, {K::LevelFailed, 0}}));
  EXPECT_EQ(run.level, 0u);
  // success, miss, success passes; exactly on the window's edge succeeds
  EXPECT_EQ(ladder_attempt(run, 22.86 + 2.7432), (std::vector<LadderEvent>{{K::Success, 0}}));
  EXPECT_EQ(ladder_attempt(run, 0), (std::vector<LadderEvent>{{K::Miss, 0}}));
  EXPECT_EQ(ladder_attempt(run, 22.86), (std::vector<LadderEvent>{{K::Success, 0}, {K::LevelPassed, 1}}));
  EXPECT_EQ(run.best_level, 1u);
  // a failed level goes one down
  ladder_attempt(run, 0);
  EXPECT_EQ(ladder_attempt(run, 0).back(), (LadderEvent{K::LevelFailed, 0}));
  // History keeps each shot across level changes: 2 on the failed level, 3 on the passed one and 2
  // on the next.
  EXPECT_EQ(run.history.size(), 7u);

  // The window is a percentage of the target with a minimum: 10% of 91.44 m is 9.144 m, above the
  // 2.7432 m floor. A NaN floor is ignored, and a fixed window does not depend on the target.
  EXPECT_NEAR(ladder_window_m(LadderPercent{10, 2.7432}, 91.44), 9.144, 1e-12);
  EXPECT_EQ(ladder_window_m(LadderPercent{10, std::nan("")}, 10), 1.0);
  EXPECT_EQ(ladder_window_m(LadderFixed{4.572}, 100), 4.572);

  auto last = ladder(1, 1);
  // Jumps straight to the top level. Passing it completes the ladder; later attempts return no
  // events, and the target stays on the last level so it can still be shown.
  last.level = last.levels.size() - 1;
  EXPECT_EQ(ladder_attempt(last, last.levels.back()), (std::vector<LadderEvent>{{K::Success, 0}, {K::Completed, 0}}));
  EXPECT_TRUE(last.completed);
  EXPECT_TRUE(ladder_attempt(last, 0).empty());
  EXPECT_EQ(ladder_current_target(last), last.levels.back());
}

TEST(PracticeScoring, Operation36Strokes) {
  using namespace ballflight;
  auto run = make_op36_run({"A", "B"}, {}, 1);
  // Water and out of bounds each add two strokes, but only water moves the next start, here to the
  // point it carries. After out of bounds the player goes again from the same place.
  EXPECT_EQ(op36_record_stroke(run, WaterEnd{{1, 2, 3}, Lie::Rough}), (std::pair<bool, std::uint32_t>{false, 2}));
  EXPECT_EQ(run.next_start, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(op36_record_stroke(run, OutOfBoundsEnd{}), (std::pair<bool, std::uint32_t>{false, 4}));
  EXPECT_EQ(run.next_start, (std::array<double, 3>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) op36_record_stroke(run, RestEnd{{5, 5, 0}, Lie::Fairway});
  EXPECT_EQ(run.strokes, 7u);
  op36_record_stroke(run, RestEnd{{6, 6, 0}, Lie::Fairway});  // 8
  // 8 strokes then water reach 10: the hole ends with 10
  EXPECT_EQ(op36_record_stroke(run, WaterEnd{{0, 0, 0}, Lie::Rough}), (std::pair<bool, std::uint32_t>{true, 10}));
  // The card receives the 10, the turn passes to B, and the start point is cleared so that B does
  // not begin where A's ball was.
  EXPECT_EQ(run.cards[0][0], (Op36Hole{1, 10}));
  EXPECT_EQ(run.player, 1u);
  EXPECT_FALSE(run.next_start.has_value());
  EXPECT_EQ(op36_record_stroke(run, HoledEnd{}), (std::pair<bool, std::uint32_t>{true, 1}));
  EXPECT_TRUE(run.finished);
  EXPECT_FALSE(op36_record_stroke(run, HoledEnd{}).first);

  // The hole count is held between 1 and 9, and players without a level are filled in with 0.
  EXPECT_EQ(make_op36_run({}, {3}, 0).holes, 1u);
  EXPECT_EQ(make_op36_run({"a", "b"}, {3}, 12).holes, 9u);
  EXPECT_EQ(make_op36_run({"a", "b"}, {3}, 12).levels, (std::vector<std::uint64_t>{3, 0}));
}

// Only drives inside the grid count, and each player's best one is used. B and C both reach 260,
// with B placed first; A's only drive is out, so A comes last with no best drive.
TEST(PracticeScoring, LongDriveRanking) {
  auto run = make_long_drive_run({"A", "B", "C"}, LongDriveSetup{});
  run.drives[0] = {{250, 230, 30, 250, false}};
  run.drives[1] = {{240, 220, 0, 240, true}, {260, 240, 1, 260, true}};
  run.drives[2] = {{260, 230, 2, 260, true}};
  const auto r = long_drive_ranking(run);
  EXPECT_EQ(r[0].first, 1u);
  EXPECT_EQ(r[1].first, 2u);
  EXPECT_EQ(r[2].first, 0u);
  EXPECT_FALSE(r[2].second.has_value());
  EXPECT_EQ(r[0].second->total, 260);
}

}  // namespace
}  // namespace quorvane::practice
