/*
 * Drives shots through record_shot and drills through save_results, then checks the practice log,
 * the toasts, the in-memory ChallengeStore and the files on disk. One fixture owns the state these
 * calls share, so consecutive shots in a test build on each other: a shot is logged, scored
 * against the active drill if there is one, and the shot that finishes a drill also saves its
 * results. Expected texts are the French strings shown to the player. Distances are in metres,
 * with north along +y.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/record.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/store.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane::practice {
namespace {

using ballflight::HoledEnd;
using ballflight::Lie;
using ballflight::OutOfBoundsEnd;
using ballflight::RestEnd;
using ballflight::WaterEnd;

// Builds a shot that came to rest on the green at (x, y). Its total is simply y, which holds only
// for shots hit due north from the origin. Club 13 is logged as "I7". Tests replace end when they
// need a holed, water or out-of-bounds result; outcome stays "dans l'eau" regardless.
FinishedShot rest_at(double x, double y, double carry = 0.0) {
  FinishedShot s;
  s.player = "Léa";
  s.outcome = "dans l'eau";
  s.rest = {x, y, 0};
  s.end = RestEnd{{x, y, 0}, Lie::Green};
  s.carry = carry;
  s.total = y;
  s.club = 13;
  return s;
}

// Gives each test fresh settings, store, profiles and toasts, plus a save context aimed at the
// temporary home. GoogleTest builds a new fixture per test, so nothing in memory carries over from
// one test to the next.
class PracticeRecordTest : public quorvane::testing::TempHomeTest {
 protected:
  void SetUp() override {
    // Keep the base set-up first, because data_dir() is read just below to build the records path.
    TempHomeTest::SetUp();
    ctx.settings = &settings;
    ctx.save.records_path = data_dir() / "challenges.json";
    // A fixed clock: this value is 2025-06-14 09:05 UTC, the date string expected in the saved
    // records.
    ctx.save.now = 1749891900;
    // Replaces the configuration write with a counter. The lambda captures the fixture, so a test
    // can set config_fails at any moment and the next save reports "disque plein".
    ctx.save.save_config = [this]() -> std::expected<void, std::string> {
      ++config_saves;
      if (config_fails) return std::unexpected(std::string("disque plein"));
      return {};
    };
  }
  // Wraps a run in a drill whose placement is already done. Without ready set, record_shot would
  // log the shots but not score them.
  ActiveDrill drill_of(DrillRun run) {
    ActiveDrill d;
    d.run = std::move(run);
    d.ready = true;
    d.venue = "Practice";
    return d;
  }
  // Records one shot against the fixture's shared state; a null drill means free practice.
  RecordEffects rec(ActiveDrill* d, const FinishedShot& s) {
    return record_shot(log, d, s, cache, store, profiles, toasts, ctx);
  }
  std::string last_toast() const { return toasts.list.empty() ? "" : toasts.list.back().text; }

  Settings settings;
  // Holds a pointer to settings, so changes a test makes to settings later are seen by the next
  // shot.
  RecordContext ctx;
  PracticeLog log;
  LandingCache cache;
  ChallengeStore store;
  Profiles profiles;
  Toasts toasts;
  int config_saves = 0;
  bool config_fails = false;
};

TEST_F(PracticeRecordTest, LoggingWithoutDrill) {
  FinishedShot s = rest_at(3, 40, 30);
  s.monitor = "LM";
  // Deliberately different from the computed carry of 30, so the check on carry_lm proves that the
  // monitor's own figure is kept.
  s.monitor_carry = 31;
  s.start = {0, 0};
  rec(nullptr, s);
  ASSERT_EQ(log.shots.size(), 1u);
  const auto& row = log.shots[0];
  EXPECT_EQ(row.number, 1u);
  EXPECT_EQ(row.club, "I7");
  EXPECT_EQ(row.source, "LM");
  EXPECT_EQ(row.carry_lm, 31.0);
  EXPECT_EQ(row.time, 1749891900u);
  EXPECT_TRUE(row.drill.empty());
  EXPECT_FALSE(row.target.has_value());
  // aim straight north: lateral = x difference, distance = y difference
  EXPECT_NEAR(row.rest.first, 3, 1e-12);
  EXPECT_NEAR(row.rest.second, 40, 1e-12);
  EXPECT_EQ(log.marks.size(), 1u);

  // a putt lands where it stops; without monitor data the source is "clavier"
  FinishedShot putt = rest_at(1, 2);
  putt.putt = true;
  rec(nullptr, putt);
  EXPECT_EQ(log.shots[1].source, "clavier");
  EXPECT_EQ(log.shots[1].landing, log.shots[1].rest);
  EXPECT_EQ(log.shots[1].number, 2u);
}

TEST_F(PracticeRecordTest, LandingFromCacheOrCarry) {
  // The cache remembers a start of (0, 0) with a landing at (5, 50).
  cache = {true, {0, 0}, true, {5, 50}};
  FinishedShot s = rest_at(0, 80, 60);
  // 5 mm from the cached start still counts as the same shot, so the cached landing is used.
  s.start = {0, 0.005};
  EXPECT_EQ(first_landing(s, cache), (std::array<double, 2>{5, 50}));
  // 2 cm away is a different start. The landing is then computed from the carry along the line
  // from start to rest: 0.02 + 60 = 60.02 m north.
  s.start = {0, 0.02};
  const auto p = first_landing(s, cache);
  EXPECT_NEAR(p[0], 0, 1e-12);
  EXPECT_NEAR(p[1], 60.02, 1e-9);
  // The result is (lateral, distance), with right of the aim positive. Facing east, a point 4 m
  // north lies to the left, hence -4, and 3 m ahead.
  const auto f = aim_frame({1, 0}, {0, 0}, {3, 4});  // aim east
  EXPECT_NEAR(f.first, -4, 1e-12);
  EXPECT_NEAR(f.second, 3, 1e-12);
}

// Follows one four-try station from first shot to saved record. The tries score 50, 100, 0 and
// 100, giving 250 out of 4 x 100 = 400.
TEST_F(PracticeRecordTest, StationScoringAndMessages) {
  DrillStation st;
  st.label = "100";
  st.distance_m = 100;
  st.attempts = 4;
  ActiveDrill d = drill_of(make_station_drill(StationDrillMode::Custom, "T", "custom:t", {"Léa"}, {st}));
  ctx.pin = {0, 100};
  // A 10 m miss at 100 m is half of the 20 m at which points reach zero, so it earns 50.
  rec(&d, rest_at(0, 90));
  EXPECT_EQ(*d.last_message, "Léa : à 10 m — 50 pts");
  EXPECT_EQ(log.shots[0].target, 100.0);
  EXPECT_EQ(log.shots[0].drill, "T");
  FinishedShot holed = rest_at(0, 100);
  holed.end = HoledEnd{};
  rec(&d, holed);
  EXPECT_EQ(*d.last_message, "Léa : dans le trou ! 100 pts");
  FinishedShot water = rest_at(0, 100);
  water.end = WaterEnd{};
  rec(&d, water);
  EXPECT_EQ(*d.last_message, "Léa : dans l'eau — 0 pt");
  // Water ignores where the ball lies: the rest position is on the pin, yet the miss is recorded
  // as the full station distance.
  EXPECT_EQ(std::get<StationDrill>(d.run).attempts[0][0][2].miss_m, 100);
  // not ready: logged, not scored
  d.ready = false;
  rec(&d, rest_at(0, 100));
  EXPECT_EQ(last_toast(), "Coup non compté : placement en cours");
  EXPECT_EQ(std::get<StationDrill>(d.run).attempts[0][0].size(), 3u);
  d.ready = true;
  rec(&d, rest_at(0, 100));  // last try: the drill finishes and saves
  EXPECT_TRUE(d.saved);
  ASSERT_EQ(store.best.size(), 1u);
  EXPECT_EQ(store.best[0].score, 250);
  EXPECT_EQ(store.best[0].max, 400);
  EXPECT_EQ(last_toast(), "Léa : nouveau record personnel (250 pts)");
  EXPECT_TRUE(std::filesystem::exists(ctx.save.records_path));
  // Four scored tries plus the one refused during placement: the log keeps shots that the drill
  // did not count.
  EXPECT_EQ(log.shots.size(), 5u);
}

// The same shot is scored twice to show which point is measured. Carry uses the landing, exactly
// on the 50 m pin, for 100 points; total uses the rest position, 10 m past, where points have
// fallen to 0.
TEST_F(PracticeRecordTest, CarryAndTotalStationsDiffer) {
  DrillStation st;
  st.label = "50";
  st.distance_m = 50;
  st.measure = ShotMeasure::Carry;
  ActiveDrill carry = drill_of(make_station_drill(StationDrillMode::Custom, "T", "k", {}, {st}));
  st.measure = ShotMeasure::Total;
  ActiveDrill total = drill_of(make_station_drill(StationDrillMode::Sixty, "T", "k", {}, {st}));
  ctx.pin = {0, 50};
  FinishedShot s = rest_at(0, 60, 50);  // lands on the pin, rolls 10 m past
  rec(&carry, s);
  rec(&total, s);
  EXPECT_EQ(std::get<StationDrill>(carry.run).attempts[0][0][0].points, 100);
  EXPECT_EQ(std::get<StationDrill>(total.run).attempts[0][0][0].points, 0);
}

// Distance challenges store a rating per shot instead of one score per drill, so a record must
// exist, in memory and on disk, before the drill is over.
TEST_F(PracticeRecordTest, DistanceChallengeRecordsAtOnce) {
  const std::vector<std::size_t> chosen{8, 9};
  ActiveDrill d = drill_of(make_station_drill(StationDrillMode::DistanceChallenges, "Défis de distance", "distance",
                                              {"Léa"}, distance_challenge_stations(chosen, 1)));
  ctx.pin = {0, 91.44};
  rec(&d, rest_at(0, 88.44));  // 3 m miss at 100 yd
  ASSERT_EQ(store.distance.size(), 1u);
  EXPECT_EQ(store.distance[0].challenge, 8u);
  EXPECT_EQ(store.distance[0].rating, 1093);
  EXPECT_EQ(store.distance[0].date, "2025-06-14 09:05");
  EXPECT_EQ(last_toast(), "Approche de 100 yd — Léa : skill 1093 (Tour), record !");
  // Two challenges with one try each: the first shot leaves the drill open, and the second
  // finishes it.
  EXPECT_FALSE(d.saved);
  EXPECT_EQ(load_store(ctx.save.records_path), store);  // written right away
  // no best score is kept for distance challenges
  rec(&d, rest_at(0, 88.44));
  EXPECT_TRUE(d.saved);
  EXPECT_TRUE(store.best.empty());
  EXPECT_EQ(store.distance.size(), 2u);
}

TEST_F(PracticeRecordTest, LadderMessages) {
  // Shots are still given in metres; only the texts switch to yards and feet.
  settings.metric = false;
  LadderSetup s = ladder_preset_builtin(0, true);
  // One success in one try, so each shot settles its level at once, up or down.
  s.successes = 1;
  s.attempts = 1;
  ActiveDrill d = drill_of(make_ladder_run(s));
  FinishedShot ok = rest_at(0, 0);
  ok.carry = 22.86;
  rec(&d, ok);
  EXPECT_EQ(toasts.list[0].text, "Réussi : 25 yd pour 25 yd");
  EXPECT_EQ(*d.last_message, "Palier suivant : 35 yd");
  FinishedShot bad = rest_at(0, 0);
  bad.carry = 20;
  rec(&d, bad);
  // 20 m is 21.9 yd, shown as 22. The window is 10% of 35 yd, about 3.2 m or 10.5 ft, shown as 10.
  EXPECT_EQ(toasts.list[2].text, "Raté : 22 yd pour 35 yd (±10 ft)");
  EXPECT_EQ(*d.last_message, "Palier manqué, retour à 25 yd");
  // The logged target is the 35 yd the shot was played at, although scoring it has already moved
  // the ladder back to 25 yd.
  EXPECT_EQ(log.shots[1].target, 35 * 0.9144);
}

// Two balls either side of the grid's edge, at 23 m and 22 m left of centre. The longer one is
// out, so the shorter 280 m drive is what gets ranked and stored.
TEST_F(PracticeRecordTest, LongDriveGrid) {
  LongDriveSetup setup;
  setup.balls = 2;
  ActiveDrill d = drill_of(make_long_drive_run({"A"}, setup));
  FinishedShot out = rest_at(-23, 290);
  out.total = 290;
  rec(&d, out);
  EXPECT_EQ(*d.last_message, "A : 290 m hors de la grille");
  FinishedShot in = rest_at(-22, 280);
  in.total = 280;
  rec(&d, in);
  EXPECT_EQ(*d.last_message, "A : 280 m dans la grille, en tête !");
  const auto& run = std::get<LongDriveRun>(d.run);
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.series, 2u);
  EXPECT_TRUE(d.saved);
  ASSERT_EQ(store.long_drive.size(), 1u);
  EXPECT_EQ(store.long_drive[0].total_m, 280);
  EXPECT_EQ(toasts.list.back().text, "A : 280 m au classement du long drive (1e)");
}

TEST_F(PracticeRecordTest, Operation36) {
  ActiveDrill d = drill_of(make_op36_run({"A"}, {4}, 9));
  FinishedShot rest = rest_at(10, 20);
  const auto fx = rec(&d, rest);
  // The effects tell the caller where to put the ball for the next stroke: where this one stopped.
  EXPECT_EQ(fx.place_ball, (std::array<double, 3>{10, 20, 0}));
  FinishedShot ob = rest_at(0, 0);
  ob.end = OutOfBoundsEnd{};
  // Out of bounds costs the stroke plus one penalty. With the first shot that makes 3, so holing
  // out next gives 4.
  rec(&d, ob);
  EXPECT_EQ(last_toast(), "A : pénalité (+1)");
  EXPECT_FALSE(d.last_message.has_value());
  FinishedShot holed = rest_at(0, 0);
  holed.end = HoledEnd{};
  rec(&d, holed);
  EXPECT_EQ(*d.last_message, "A : trou 1 en 4 coups");
  // the other eight holes in four strokes each: 36, objective reached, level 5
  for (int h = 1; h < 9; ++h) {
    for (int i = 0; i < 3; ++i) rec(&d, rest_at(1, 1));
    rec(&d, holed);
  }
  EXPECT_TRUE(d.saved);
  ASSERT_EQ(store.op36.size(), 1u);
  // Started at level 4; a 36 over nine holes meets the objective and the stored level moves to 5.
  EXPECT_EQ(store.op36[0].level, 5u);
  EXPECT_EQ(store.op36[0].rounds[0].score, 36u);
  EXPECT_EQ(store.op36[0].rounds[0].course, "Practice");
  EXPECT_EQ(last_toast(), "A : 36 — objectif atteint, niveau suivant : départ complet");
}

TEST_F(PracticeRecordTest, BagMeasure) {
  // The padding is deliberate: the name must still match "Léa" so that the handicap of 12.5
  // reaches the new profile.
  settings.game.players[0].name = " Léa ";
  settings.game.players[0].handicap = 12.5;
  profiles.list.push_back({"Tom", 0, false, {}});
  ActiveDrill d = drill_of(make_bag_run("Léa", {0, 13}, 1));
  FinishedShot putt = rest_at(0, 5, 5);
  putt.putt = true;
  rec(&d, putt);  // ignored
  EXPECT_FALSE(d.last_message.has_value());
  // The shot itself says club 13, but the result goes to "DR": the run's current club decides, not
  // the shot's.
  rec(&d, rest_at(0, 250, 230));
  EXPECT_EQ(*d.last_message, "DR : carry 230 m, total 250 m (1/1)");
  EXPECT_TRUE(toasts.list.empty());
  rec(&d, rest_at(0, 150, 140));
  EXPECT_TRUE(d.saved);
  // The configuration is written once, when the last club is done, not after each club.
  EXPECT_EQ(config_saves, 1);
  ASSERT_EQ(profiles.list.size(), 2u);
  EXPECT_EQ(profiles.list[1].name, "Léa");
  EXPECT_EQ(profiles.list[1].handicap, 12.5);
  // Tom's profile stays first and a new one is appended for Léa. A profile keeps just the carry
  // per club, while the stored record also has the total and the shot count.
  EXPECT_EQ(profiles.list[1].bag, (std::vector<quorvane::BagClub>{{"DR", 230}, {"I7", 140}}));
  ASSERT_EQ(store.bag.size(), 1u);
  EXPECT_EQ(store.bag[0].clubs[1], (BagClub{"I7", 140, 150, 1}));
  EXPECT_EQ(last_toast(), "Sac de Léa enregistré dans son profil (2 clubs)");

  // measuring again updates measured clubs only and replaces the record
  profiles.list[1].bag.push_back({"PW", 100});
  ActiveDrill again = drill_of(make_bag_run("Léa", {13}, 1));
  rec(&again, rest_at(0, 160, 150));
  EXPECT_EQ(profiles.list[1].bag, (std::vector<quorvane::BagClub>{{"DR", 230}, {"I7", 150}, {"PW", 100}}));
  EXPECT_EQ(store.bag.size(), 1u);
  // The profile merges clubs but the record does not: it now lists just the one club measured this
  // time.
  EXPECT_EQ(store.bag[0].clubs.size(), 1u);
  EXPECT_TRUE(std::get<BagRun>(again.run).profile_saved);

  // A configuration file that could not be written is not announced as saved.
  config_fails = true;
  ActiveDrill failed = drill_of(make_bag_run("Léa", {13}, 1));
  rec(&failed, rest_at(0, 160, 150));
  // The drill still counts as saved; only profile_saved tells that the configuration write failed.
  EXPECT_TRUE(failed.saved);
  EXPECT_FALSE(std::get<BagRun>(failed.run).profile_saved);
  EXPECT_EQ(last_toast(), "Sac de Léa non enregistré dans son profil : disque plein");
}

TEST_F(PracticeRecordTest, TheGamesSaveTellsWhenNothingWasWritten) {
  PracticeSetup setup;
  // A false access flag forbids writing, whereas the null pointer used below places no such limit.
  const ConfigAccess unattended{false};
  const SaveContext off = records_save_context(settings, profiles, &unattended, setup, 0);
  EXPECT_FALSE(off.save_config());  // a run that may not write has saved nothing
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "config.json"));
  const SaveContext on = records_save_context(settings, profiles, nullptr, setup, 0);
  EXPECT_TRUE(on.save_config());
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "config.json"));
  EXPECT_EQ(on.records_path, data_dir() / "challenges.json");
  // The context points at the setup's own flag, so clearing it during a save is seen there. The
  // setup must outlive the context.
  EXPECT_EQ(on.store_damaged, &setup.store_damaged);
}

TEST_F(PracticeRecordTest, DamagedRecordsAreKeptAsideNeverOverwritten) {
  std::filesystem::create_directories(data_dir());
  const auto file = data_dir() / "challenges.json";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it back.
  const auto write = [](const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; };
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_FALSE(read_store(file).damaged);  // missing: empty records, nothing to keep
  write(file, "{ pas du json");
  // An earlier copy already holds the first free name, which forces the next one to take the
  // suffix ".2".
  write(data_dir() / "challenges.json.invalid", "copie plus ancienne");
  StoreRead found = read_store(file);
  EXPECT_TRUE(found.damaged);
  EXPECT_EQ(found.store, ChallengeStore{});

  bool damaged = found.damaged;
  ctx.save.store_damaged = &damaged;
  DrillStation st;
  st.distance_m = 50;
  ActiveDrill d = drill_of(make_station_drill(StationDrillMode::Custom, "T", "k", {"A"}, {st}));
  // No shot was played, yet saving adds a best score. Before the new file is written, the
  // unreadable one is moved aside and the flag is cleared, so this happens once.
  save_results(d, store, profiles, settings, toasts, ctx.save);
  EXPECT_EQ(last_toast(), "challenges.json illisible : conservé sous challenges.json.invalid.2");
  EXPECT_FALSE(damaged);
  EXPECT_EQ(read(data_dir() / "challenges.json.invalid"), "copie plus ancienne");
  EXPECT_EQ(read(data_dir() / "challenges.json.invalid.2"), "{ pas du json");
  EXPECT_FALSE(read_store(file).damaged);  // the new records read back
  EXPECT_EQ(read_store(file).store.best.size(), 1u);
}

TEST_F(PracticeRecordTest, SaveResultsOnceAndNoRecord) {
  DrillStation st;
  st.distance_m = 50;
  ActiveDrill d = drill_of(make_station_drill(StationDrillMode::Custom, "T", "k", {"A"}, {st}));
  d.no_record = true;
  save_results(d, store, profiles, settings, toasts, ctx.save);
  EXPECT_TRUE(store.best.empty());
  EXPECT_TRUE(std::filesystem::exists(ctx.save.records_path));  // still written
  // Clearing no_record afterwards changes nothing: the first call marked the drill as saved, and a
  // saved drill is not processed again.
  d.no_record = false;
  save_results(d, store, profiles, settings, toasts, ctx.save);  // already saved
  EXPECT_TRUE(store.best.empty());
  // an unwritable records file is told
  ActiveDrill e = drill_of(make_station_drill(StationDrillMode::Custom, "T", "k", {"A"}, {st}));
  // A directory occupying the temporary file's name makes the write fail. The score still enters
  // the store in memory.
  std::filesystem::create_directories(data_dir() / "challenges.json.tmp");
  save_results(e, store, profiles, settings, toasts, ctx.save);
  EXPECT_EQ(store.best.size(), 1u);
  // Checks only that the toast starts with this text; the error detail after it is not fixed here.
  EXPECT_EQ(last_toast().rfind("Records non enregistrés : ", 0), 0u);
}

TEST_F(PracticeRecordTest, LadderResultSaved) {
  // A blank name falls back to "Joueur 1" in the saved score.
  settings.game.players[0].name = "  ";
  ActiveDrill d = drill_of(make_ladder_run(ladder_preset_builtin(0, false)));
  save_results(d, store, profiles, settings, toasts, ctx.save);
  EXPECT_TRUE(store.ladder.empty());  // no shot
  ActiveDrill e = drill_of(make_ladder_run(ladder_preset_builtin(0, false)));
  auto& run = std::get<LadderRun>(e.run);
  // Two hits at 25 pass the first level, which gives the best level of 1 over 2 shots in the saved
  // score.
  ladder_attempt(run, 25);
  ladder_attempt(run, 25);
  save_results(e, store, profiles, settings, toasts, ctx.save);
  ASSERT_EQ(store.ladder.size(), 1u);
  EXPECT_EQ(store.ladder[0], (LadderScore{"Short Game", "Joueur 1", 1, 7, false, 2, "2025-06-14 09:05"}));
}

}  // namespace
}  // namespace quorvane::practice
