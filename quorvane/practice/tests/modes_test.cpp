/*
 * Checks build_drill, which turns a chosen practice mode and a context into a drill ready to run.
 * The context supplies the players, the course and, for Operation 36, the stored progress; the
 * mode decides which kind of run the result holds. Titles and record keys are checked closely
 * because stored scores are found again by their key.
 */
#include <gtest/gtest.h>

#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/modes.hpp"

namespace quorvane::practice {
namespace {

std::vector<PlayerSetup> players(int n) {
  std::vector<PlayerSetup> out(n);
  for (int i = 0; i < n; ++i) out[i].name = "P" + std::to_string(i + 1);
  return out;
}

// The store is held as a bare pointer, so it must outlive the context; null means no stored
// progress. The course id "Practice" stands for the built-in range, and the Operation 36 case
// replaces it to get a course.
DrillContext ctx(const std::vector<PlayerSetup>& p, const ChallengeStore* store = nullptr) {
  DrillContext c;
  c.players = p;
  c.store = store;
  c.course_id = "Practice";
  c.course_name = "Practice";
  return c;
}

TEST(PracticeModes, RangeBuildsNothing) {
  const auto p = players(1);
  EXPECT_FALSE(build_drill(RangeMode{}, ctx(p)).has_value());
}

// Five players show the limit of each kind: station drills take four, the long drive takes all
// five and the bag only the first.
TEST(PracticeModes, PlayersPerKind) {
  const auto p = players(5);
  const auto station = build_drill(PlaygroundMode{0}, ctx(p));
  ASSERT_TRUE(station.has_value());
  const auto& pg = std::get<StationDrill>(station->run);
  EXPECT_EQ(pg.players.size(), 4u);
  EXPECT_TRUE(pg.looping);
  EXPECT_EQ(pg.stations.size(), 13u);
  EXPECT_EQ(pg.stations[0].attempts, 1u);
  EXPECT_EQ(practice_mode_title(station->run), "The Playground");
  EXPECT_EQ(std::get<LongDriveRun>(build_drill(LongDriveSetup{}, ctx(p))->run).players.size(), 5u);
  // Zero shots per club become one, as do the playground's zero attempts above.
  const auto bag = build_drill(BagMode{{0, 2}, 0}, ctx(p));
  EXPECT_EQ(std::get<BagRun>(bag->run).player, "P1");
  EXPECT_EQ(std::get<BagRun>(bag->run).shots_per_club, 1u);
  EXPECT_EQ(practice_mode_title(bag->run), "Mesure du sac");
  const std::vector<PlayerSetup> none;
  EXPECT_EQ(drill_players(none, 4), std::vector<std::string>{"Joueur 1"});
}

TEST(PracticeModes, TitlesAndKeys) {
  const auto p = players(1);
  DynamicSetup dyn;
  dyn.seed = 5;
  const auto d = build_drill(dyn, ctx(p));
  const auto& run = std::get<StationDrill>(d->run);
  EXPECT_EQ(run.title, "Trous dynamiques");
  // Targets first, then shots per target (9 targets of 3 shots).
  EXPECT_EQ(run.key, "dynamic:50yd-150yd:9x3");
  DynamicSetup four = dyn;
  four.targets = 4;
  four.shots_per_target = 2;
  EXPECT_EQ(dynamic_record_key(four), "dynamic:50yd-150yd:4x2");
  EXPECT_EQ(run.mode, StationDrillMode::DynamicHoles);
  // A builder distance replaces the range of targets: 91.44 m is 100 yd, and both title and key
  // change with it.
  dyn.builder = 91.44;
  const auto b = build_drill(dyn, ctx(p));
  EXPECT_EQ(std::get<StationDrill>(b->run).title, "Builder 100 yd");
  EXPECT_EQ(std::get<StationDrill>(b->run).key, "builder:100yd");

  // A single challenge lends its own label as the title; an empty choice, meaning all of them,
  // gets the general one.
  DistanceChallengesMode one{{4}, 2};
  EXPECT_EQ(practice_mode_title(build_drill(one, ctx(p))->run), "Chip de 20 yd");
  EXPECT_EQ(practice_mode_title(build_drill(DistanceChallengesMode{{}, 1}, ctx(p))->run), "Défis de distance");

  const auto lad = build_drill(LadderSetup{}, ctx(p));
  EXPECT_EQ(practice_mode_title(lad->run), "Ladder Short Game");

  // Both drills come from this one setup, whose seed is left at its default.
  SixtySetup sixty;
  sixty.random = true;
  const auto s1 = build_drill(sixty, ctx(p));
  const auto s2 = build_drill(sixty, ctx(p));
  const auto& r1 = std::get<StationDrill>(s1->run);
  EXPECT_EQ(r1.title, "Test de 60 coups");
  EXPECT_EQ(r1.key, "sixty:random:total");
  EXPECT_EQ(r1.stations.size(), 10u);
  // seed 0 draws a fresh seed each time
  bool differ = false;
  // One differing station out of ten is enough, since single distances may well coincide between
  // two draws.
  for (std::size_t i = 0; i < 10; ++i)
    differ |= r1.stations[i].distance_m != std::get<StationDrill>(s2->run).stations[i].distance_m;
  EXPECT_TRUE(differ);
  // The drill keeps the mode as it was asked for; the seed drawn for it does not show up there.
  EXPECT_EQ(s1->mode, PracticeMode(sixty));
  EXPECT_FALSE(s1->ready);
  EXPECT_EQ(s1->venue, "Practice");
}

TEST(PracticeModes, Operation36) {
  const auto p = players(2);
  ChallengeStore store;
  // P2's stored level 7 is above the last one, so it is brought down to 5. P1 has no record and
  // starts at 0.
  store.op36.push_back({"P2", 7, {}});
  auto c = ctx(p, &store);
  auto range = build_drill(Op36Mode{}, c);
  const auto& run = std::get<Op36Run>(range->run);
  EXPECT_EQ(run.holes, 9u);
  EXPECT_EQ(run.levels, (std::vector<std::uint64_t>{0, 5}));
  EXPECT_FALSE(range->on_course);
  EXPECT_EQ(practice_mode_title(range->run), "Operation 36");
  c.course_id = "golf";
  // A round is nine holes at most, so 18 still gives 9, while a course round of 6 gives 6.
  c.round_holes = 18;
  EXPECT_EQ(std::get<Op36Run>(build_drill(Op36Mode{}, c)->run).holes, 9u);
  c.round_holes = 6;
  // A level given in the mode applies to everyone and overrides the store: P2 plays at 2 despite
  // the stored 7.
  const auto course = build_drill(Op36Mode{2, std::nullopt}, c);
  EXPECT_EQ(std::get<Op36Run>(course->run).holes, 6u);
  EXPECT_EQ(std::get<Op36Run>(course->run).levels, (std::vector<std::uint64_t>{2, 2}));
  EXPECT_TRUE(course->on_course);
}

}  // namespace
}  // namespace quorvane::practice
