/*
 * Checks what happens when the practice page's requests are carried out: exporting and clearing
 * shots, placing a flag, and stepping, stopping or restarting a drill. Most tests use a bench that
 * holds all the state the request runner needs, hand it a batch of requests and then look at the
 * changed state, the toasts and the returned effects. Requests in a batch run in order, so a later
 * one sees what an earlier one did. The last test sends the same kind of requests through a
 * running headless application, where restarting and leaving take effect over several frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quorvane/practice/range_csv.hpp"

#include "quorvane/course/range.hpp"
#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/page.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"

namespace quorvane::practice {
namespace {

namespace fs = std::filesystem;

// Holds everything a request can read or change, and keeps it from one run to the next, so a test
// can build on earlier batches. The clock is fixed, which makes the export's file name
// predictable, and both the exports and the records file lie under the bench's own folder.
struct Bench {
  fs::path dir = testing::fresh_data_dir("actions");
  PracticeView view;
  PracticeLog log;
  PracticeControl control;
  RangeCanvas canvas;
  Course course = course::range_course();
  RoundRes round = testing::range_round();
  Toasts toasts;
  PracticeSetup setup;
  Profiles profiles;
  Settings settings;
  ActionContext ctx;
  Bench() {
    ctx.settings = &settings;
    ctx.exports_folder = dir / "exports";
    ctx.now = 1700000000;
    ctx.save.records_path = dir / "challenges.json";
    ctx.save.now = 1700000000;
  }
  // Replaces any requests still waiting in the view. The drill may be null, which stands for free
  // practice without a drill.
  ActionEffects run(ActiveDrill* drill, std::vector<PracticeRequest> requests) {
    view.requests = std::move(requests);
    return run_requests(view, log, drill, control, canvas, course, round, toasts, setup, profiles, ctx);
  }
  std::string last_toast() const { return toasts.list.empty() ? std::string() : toasts.list.back().text; }
};

TEST(PracticeSysActions, ExportAndClearRunInOrder) {
  Bench b;
  b.run(nullptr, {{RequestKind::ExportCsv}});
  EXPECT_EQ(b.last_toast(), "Aucun coup à exporter");
  // With nothing to export, not even the folder is created.
  EXPECT_FALSE(fs::exists(b.dir / "exports"));

  // Shots and marks are parallel lists, so they are resized together.
  b.log.shots.resize(2);
  b.log.marks.resize(2);
  b.run(nullptr, {{RequestKind::ExportCsv}});
  EXPECT_EQ(b.last_toast(), "2 coups exportés : exports/" + practice_csv_name(1700000000));
  EXPECT_TRUE(fs::exists(b.dir / "exports" / practice_csv_name(1700000000)));
  EXPECT_TRUE(b.view.requests.empty());

  // The clear takes effect before the export runs, so the export in the same batch finds an empty
  // log and gives its own message.
  b.run(nullptr, {{RequestKind::ClearSession}, {RequestKind::ExportCsv}});
  EXPECT_TRUE(b.log.shots.empty());
  EXPECT_TRUE(b.log.marks.empty());
  ASSERT_GE(b.toasts.list.size(), 2u);
  EXPECT_EQ(b.toasts.list[b.toasts.list.size() - 2].text, "Session effacée");
  EXPECT_EQ(b.last_toast(), "Aucun coup à exporter");

  // A folder that cannot be made: the error is shown and the log kept.
  b.log.shots.resize(1);
  // This relies on the successful export above having created the bench's folder; the fixture
  // returns a path that does not exist yet. A plain file used as a parent then makes creating the
  // exports folder fail.
  std::ofstream(b.dir / "blocker") << "x";
  b.ctx.exports_folder = b.dir / "blocker" / "exports";
  b.run(nullptr, {{RequestKind::ExportCsv}});
  EXPECT_EQ(b.last_toast().rfind("Export impossible : ", 0), 0u);
  EXPECT_EQ(b.log.shots.size(), 1u);
}

TEST(PracticeSysActions, FlagRequest) {
  // The distance is held between 3 and 390 m, so 500 becomes 390 and 1 becomes 3.
  EXPECT_EQ(place_flag_request(500.0).y, 390.0);
  EXPECT_EQ(place_flag_request(1.0).y, 3.0);
  EXPECT_TRUE(place_flag_request(100.0).green);
  Bench b;
  b.run(nullptr, {place_flag_request(120.0)});
  ASSERT_TRUE(b.control.pin);
  EXPECT_EQ(*b.control.pin, (std::array<double, 2>{0.0, 120.0}));
  EXPECT_FALSE(b.control.ball);
  EXPECT_TRUE(b.canvas.dirty);
  // The cell is 2.5 m beyond the flag at 120 m, so this shows that a green was painted around it.
  EXPECT_EQ(b.course.surface[*b.course.cell_index(0.5, 122.5)], surface_green);
  // Away from the built-in range only the target is set.
  Bench c;
  c.course.folder = "/courses/real";
  c.run(nullptr, {place_flag_request(80.0)});
  EXPECT_TRUE(c.control.pin);
  EXPECT_FALSE(c.canvas.dirty);
}

// The seed is fixed, so the stations are the same on each call. The mode is stored beside the run
// because a restart needs the settings and not just the progress.
ActiveDrill sixty_drill() {
  SixtySetup s;
  std::uint64_t state = drill_seed_state(7);
  ActiveDrill d;
  d.run = make_station_drill(StationDrillMode::Sixty, "Test de 60 coups", sixty_record_key(s), {"Ana"},
                             sixty_stations(s, state, 0, 10));
  d.mode = s;
  return d;
}

TEST(PracticeSysActions, NextStepFinishesOrLoops) {
  Bench b;
  ActiveDrill d = sixty_drill();
  // This reference points into the drill's variant, so it stays valid only while no other run is
  // assigned to it.
  auto& run = std::get<StationDrill>(d.run);
  run.station = run.stations.size() - 1;
  b.run(&d, {{RequestKind::NextStep}});
  EXPECT_TRUE(run.finished);
  // Finishing leaves the index on the last station instead of moving past the end, so it can still
  // be used to look up a station.
  EXPECT_EQ(run.station, run.stations.size() - 1);
  EXPECT_TRUE(d.no_record);
  // Marked as saved although nothing was stored: the step ended the drill without the shots being
  // played, so there is no result left to write.
  EXPECT_TRUE(d.saved);
  EXPECT_TRUE(b.setup.store.best.empty());  // no best score without a full run

  ActiveDrill p;
  p.run = make_station_drill(StationDrillMode::Playground, "The Playground", "playground", {"Ana"},
                             playground_stations(1));
  auto& pr = std::get<StationDrill>(p.run);
  pr.looping = true;
  pr.station = pr.stations.size() - 1;
  b.run(&p, {{RequestKind::NextStep}});
  // A looping drill returns to its first station and counts a lap instead of finishing.
  EXPECT_EQ(pr.station, 0u);
  EXPECT_EQ(pr.lap, 1u);
  EXPECT_FALSE(pr.finished);
  EXPECT_FALSE(p.no_record);

  // Requests that need a drill are ignored without one.
  const auto fx = b.run(nullptr, {{RequestKind::NextStep}, {RequestKind::StopDrill}, {RequestKind::RestartDrill}});
  EXPECT_FALSE(fx.restart);
}

TEST(PracticeSysActions, StopRestartAndMenu) {
  Bench b;
  ActiveDrill ladder;
  ladder.run = make_ladder_run(ladder_preset_builtin(0, true));
  ladder.mode = ladder_preset_builtin(0, true);
  auto& played = std::get<LadderRun>(ladder.run);
  played.shots = 9;
  // These two values must reach the saved record: two levels done with nine shots.
  played.best_level = 2;
  // The best-result line further down is looked up with this list of players.
  b.settings.game.players = {PlayerSetup{.name = "Ana"}};
  b.run(&ladder, {{RequestKind::StopDrill}});
  EXPECT_TRUE(ladder.stopped);
  EXPECT_TRUE(ladder.no_record);
  EXPECT_FALSE(played.completed);
  // "Terminer" saves the ladder played so far: in the records file, and as
  // the page's best result.
  EXPECT_TRUE(ladder.saved);
  ASSERT_EQ(b.setup.store.ladder.size(), 1u);
  EXPECT_EQ(b.setup.store.ladder[0].levels_done, 2u);
  EXPECT_EQ(b.setup.store.ladder[0].shots, 9u);
  EXPECT_FALSE(b.setup.store.ladder[0].completed);
  EXPECT_TRUE(fs::exists(b.ctx.save.records_path));
  const auto best = ladder_best_line(b.setup.store, played.setup, b.settings.game.players);
  ASSERT_TRUE(best.has_value());
  EXPECT_NE(best->find(": 2 / "), std::string::npos) << *best;
  b.run(&ladder, {{RequestKind::StopDrill}});  // a second press saves nothing more
  EXPECT_EQ(b.setup.store.ladder.size(), 1u);

  ActiveDrill done = sixty_drill();
  std::get<StationDrill>(done.run).finished = true;
  b.run(&done, {{RequestKind::StopDrill}});
  // Stopping a drill that is already finished changes neither flag, so its result still counts.
  EXPECT_FALSE(done.no_record);
  EXPECT_FALSE(done.stopped);

  ActiveDrill ld;
  ld.run = make_long_drive_run({"A"}, LongDriveSetup{});
  ld.mode = LongDriveSetup{};
  // Both requests only report what should happen next: the runner returns the settings for the new
  // drill and the wish to leave, and the caller acts on them.
  const auto fx = b.run(&ld, {{RequestKind::RestartDrill}, {RequestKind::BackToMenu}});
  ASSERT_TRUE(fx.restart);
  EXPECT_TRUE(std::holds_alternative<LongDriveSetup>(*fx.restart));
  EXPECT_TRUE(fx.to_menu);
}

TEST(PracticeSysActions, SystemRestartsAndLeaves) {
  testing::RangeApp a("actions_sys", testing::env_of({{"QUORVANE_DRILL", "longdrive"}}));
  a.app.update();
  a.enter_range();
  ASSERT_TRUE(a.world().has_resource<ActiveDrill>());
  // A value a fresh drill cannot have; finding 1 again proves that the run was rebuilt and not
  // merely kept.
  std::get<LongDriveRun>(a.res<ActiveDrill>().run).series = 5;
  a.res<PracticeView>().requests.push_back({RequestKind::RestartDrill});
  a.app.update();  // the request queues the new drill
  a.app.update();  // which the next frame builds
  EXPECT_EQ(std::get<LongDriveRun>(a.res<ActiveDrill>().run).series, 1u);
  a.res<PracticeView>().requests.push_back({RequestKind::BackToMenu});
  // One update handles the request and a second one applies the change of state, which also
  // removes the drill.
  a.app.update();
  a.app.update();
  EXPECT_EQ(a.res<engine::State<AppState>>().current, AppState::Menu);
  EXPECT_FALSE(a.world().has_resource<ActiveDrill>());
}

}  // namespace
}  // namespace quorvane::practice
