/*
 * Checks the station lists, targets, levels and record keys that the practice drills are built
 * from. Setups are filled in by hand and passed straight to the builder functions, so neither a
 * player nor a records file is involved. Many cases pass zero, reversed or extreme settings and
 * expect a usable drill back instead of an error. Distances come out in metres, while labels and
 * record keys carry the unit of the setup.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"

namespace quorvane::practice {
namespace {

std::vector<std::string> labels(const std::vector<DrillStation>& st) {
  std::vector<std::string> out;
  for (const auto& s : st) out.push_back(s.label);
  return out;
}

TEST(PracticeCatalogue, ChallengesAndPlayground) {
  // Indices count from 0, so 13 is the fourteenth challenge. The 0 attempts are raised to 1, and
  // 225 yd * 0.9144 gives exactly 205.74 m.
  const std::vector<std::size_t> one{13};
  const auto st = distance_challenge_stations(one, 0);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].label, "Bois de 225 yd");
  EXPECT_EQ(st[0].distance_m, 205.74);
  EXPECT_EQ(st[0].lie, StationLie::Tee);
  EXPECT_EQ(st[0].attempts, 1u);
  EXPECT_EQ(st[0].measure, ShotMeasure::Total);
  EXPECT_EQ(st[0].club, 255);
  // An empty selection means the whole list of fifteen, whose last index, 14, is looked up below.
  EXPECT_EQ(distance_challenge_stations({}, 3).size(), 15u);
  EXPECT_TRUE(is_distance_challenge("Putt de 10 ft"));
  // Names must match exactly: a trailing blank or a small first letter is enough to miss.
  EXPECT_FALSE(is_distance_challenge("Putt de 10 ft "));
  EXPECT_FALSE(is_distance_challenge("putt de 10 ft"));
  EXPECT_EQ(challenge_index("Bois de 250 yd"), 14u);
  const auto pg = playground_stations(0);
  ASSERT_EQ(pg.size(), 13u);
  EXPECT_EQ(pg[5].label, "Bunker de green (15 yd)");
  EXPECT_EQ(pg[5].lie, StationLie::Bunker);
  EXPECT_EQ(pg[12].distance_m, 164.592);
}

TEST(PracticeCatalogue, DynamicTargets) {
  DynamicSetup fixed;
  // A builder distance of 1 m is raised to the 2 m minimum and 0 targets become one. The sideways
  // offset is drawn, so only its limit can be checked: 12 % of 2 m is 0.24 m.
  fixed.builder = 1.0;
  fixed.targets = 0;
  const auto f = dynamic_hole_targets(fixed);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].distance_m, 2.0);
  EXPECT_LE(std::abs(f[0].lateral_m), 0.24);

  DynamicSetup r;
  r.seed = 42;
  r.yards = false;
  r.min_m = 140;
  r.max_m = 50;  // either order
  const auto a = dynamic_hole_targets(r);
  EXPECT_EQ(labels(a), labels(dynamic_hole_targets(r)));
  ASSERT_EQ(a.size(), 9u);
  for (const auto& s : a) {
    EXPECT_GE(s.distance_m, 50);
    EXPECT_LE(s.distance_m, 140);
    EXPECT_EQ(s.distance_m, std::round(s.distance_m));
    // The offset limit grows with distance until 100 m, then stays at 12 m: 6 m at 50 m, but 12 m
    // and not 16.8 m at 140 m.
    EXPECT_LE(std::abs(s.lateral_m), std::min(0.12 * s.distance_m, 12.0));
    EXPECT_EQ(s.attempts, 3u);
  }
  // a distance rounding up past 180 m is played from the tee
  DynamicSetup near;
  near.yards = false;
  // Equal bounds leave one possible distance, so the result does not depend on the draw.
  near.min_m = near.max_m = 180.5;
  EXPECT_EQ(dynamic_hole_targets(near)[0].distance_m, 181.0);
  EXPECT_EQ(dynamic_hole_targets(near)[0].lie, StationLie::Tee);
}

TEST(PracticeCatalogue, SixtyStationsAndKeys) {
  SixtySetup yd;  // 45.72 m by 9.144 m, yards
  std::uint64_t state = drill_seed_state(1);
  const auto st = sixty_stations(yd, state, 0, 10);
  EXPECT_EQ(labels(st), (std::vector<std::string>{"50 yd", "60 yd", "70 yd", "80 yd", "90 yd", "100 yd", "110 yd",
                                                  "120 yd", "130 yd", "140 yd"}));
  for (const auto& s : st) {
    EXPECT_EQ(s.attempts, 6u);
    EXPECT_EQ(s.lie, StationLie::Fairway);
  }
  SixtySetup m;
  // Ten stations from 45 m in steps of 5 m end at 45 + 9 * 5 = 90 m.
  m.first = 45;
  m.step = 5;
  m.yards = false;
  const auto ms = sixty_stations(m, state, 0, 10);
  EXPECT_EQ(ms.front().label, "45 m");
  EXPECT_EQ(ms.back().label, "90 m");
  // A first distance under 2 m is raised to 2 m.
  m.first = 1;
  EXPECT_EQ(sixty_stations(m, state, 0, 1)[0].distance_m, 2.0);

  SixtySetup rnd;
  rnd.random = true;
  // Separate states, two from one seed, so that no call can be influenced by an earlier one.
  std::uint64_t s1 = drill_seed_state(7), s2 = drill_seed_state(7), s3 = drill_seed_state(8);
  const auto r1 = sixty_stations(rnd, s1, 0, 10);
  EXPECT_EQ(labels(r1), labels(sixty_stations(rnd, s2, 0, 10)));
  EXPECT_NE(labels(r1), labels(sixty_stations(rnd, s3, 0, 10)));

  SixtySetup key;
  key.measure = ShotMeasure::Carry;
  EXPECT_EQ(sixty_record_key(key), "sixty:50yd:10yd:carry");
  // The same setup in metres rounds 45.72 to 46 and 9.144 to 9 in its key. A random test leaves
  // first distance and step out of the key.
  key.yards = false;
  EXPECT_EQ(sixty_record_key(key), "sixty:46m:9m:carry");
  key.random = true;
  key.measure = ShotMeasure::Total;
  EXPECT_EQ(sixty_record_key(key), "sixty:random:total");
}

TEST(PracticeCatalogue, Op36Levels) {
  EXPECT_EQ(op36_level_text(0, true), "25 yd (23 m)");
  EXPECT_EQ(op36_level_text(4, true), "200 yd (183 m)");
  EXPECT_EQ(op36_level_text(2, false), "100 yd");
  // Level 5 and everything above it is the full tee, which has no fixed distance.
  EXPECT_EQ(op36_level_text(5, true), "départ complet");
  EXPECT_EQ(op36_level_text(9, false), "départ complet");
  EXPECT_NEAR(*op36_level_distance(1), 45.72, 1e-12);
  EXPECT_FALSE(op36_level_distance(5).has_value());
  EXPECT_EQ(op36_goal_text(9), "Objectif : 36 ou moins sur 9 trous.");
}

TEST(PracticeDrillSetup, LadderLevelsAndPresets) {
  LadderSetup s = ladder_preset_builtin(0, false);
  // Steps of 10 from 25 reach 75; the end, 80, is added although it is off the grid. Swapped ends
  // give the same rising list.
  EXPECT_EQ(ladder_levels(s), (std::vector<double>{25, 35, 45, 55, 65, 75, 80}));
  std::swap(s.start, s.end);
  EXPECT_EQ(ladder_levels(s), (std::vector<double>{25, 35, 45, 55, 65, 75, 80}));
  // A zero step must still end, with as many levels as before.
  s.step = 0;
  EXPECT_EQ(ladder_levels(s).size(), 7u);
  LadderSetup b = ladder_preset_builtin(7, false);
  EXPECT_EQ(b.name, "Bridge");
  EXPECT_EQ(ladder_levels(b), (std::vector<double>{75, 100, 125, 150, 175, 200, 225}));
  LadderSetup tiny = b;
  tiny.start = 0.5;
  tiny.end = 0.7;
  EXPECT_EQ(ladder_levels(tiny), std::vector<double>{1});
  LadderSetup big = b;
  big.start = 25;
  // Steps of 1 up to 5000 would give 4976 levels. The list is cut to 200 and the end still added,
  // hence 201.
  big.end = 5000;
  big.step = 1;
  const auto lv = ladder_levels(big);
  ASSERT_EQ(lv.size(), 201u);
  EXPECT_EQ(lv.back(), 5000);
  // With the yard flag set, the preset's 25 means yards and the level comes out as 22.86 m.
  EXPECT_NEAR(ladder_levels(ladder_preset_builtin(0, true)).front(), 22.86, 1e-12);

  LadderSetup odd = ladder_preset_builtin(1, true);
  // Required successes are held between 1 and the number of attempts, which is itself at least 1.
  odd.successes = 0;
  odd.attempts = 3;
  EXPECT_EQ(make_ladder_run(odd).setup.successes, 1u);
  odd.successes = 5;
  EXPECT_EQ(make_ladder_run(odd).setup.successes, 3u);
  odd.attempts = 0;
  EXPECT_EQ(make_ladder_run(odd).setup.attempts, 1u);
}

TEST(PracticeDrillSetup, BagDefaultsAndRecords) {
  const auto d = bag_measure_defaults();
  EXPECT_EQ(d.shots, 5u);
  ASSERT_EQ(d.clubs.size(), 13u);
  BagRun run = make_bag_run("p", {0, 22, 13}, 2);
  // Results are stored by position in the club list, not by club number. Position 1 stays empty,
  // so club 22 is left out of the averages; the first club gives (200 + 210) / 2 = 205 and (220 +
  // 230) / 2 = 225 over 2 shots.
  run.measured[0] = {{200, 220}, {210, 230}};
  run.measured[2] = {{150, 160}};
  const auto avg = club_averages(run);
  ASSERT_EQ(avg.size(), 2u);
  const auto rec = bag_club_records(avg);
  EXPECT_EQ(rec[0], (BagClub{"DR", 205, 225, 2}));
  EXPECT_EQ(rec[1], (BagClub{"I7", 150, 160, 1}));
}

}  // namespace
}  // namespace quorvane::practice
