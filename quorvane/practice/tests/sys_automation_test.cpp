/*
 * Checks the unattended runs that play shots or walk through the practice menu, queue a screenshot
 * at each step and then end. The frame functions are called directly with a fixed time step, and a
 * small model of a shot's flight and pause takes the place of the real one, so the driver can be
 * followed frame by frame without graphics. A run ends by returning a result whose error list is
 * empty on success. One test runs the driver inside the headless application to check its timing
 * and the folder its pictures go to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quorvane/menu/script.hpp"
#include "quorvane/practice/automation.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"

namespace quorvane::practice {
namespace {

namespace fs = std::filesystem;

TEST(PracticeSysAutomation, FileNames) {
  AutoDriver d;
  d.drill_keyword = "sixty";
  d.captures = 7;
  // The number is padded to at least three digits but never cut, so 1234 keeps all four.
  EXPECT_EQ(driver_shot_name(d, "coup"), "drill_sixty_007_coup.png");
  d.captures = 1234;
  EXPECT_EQ(driver_shot_name(d, "resultats"), "drill_sixty_1234_resultats.png");
  // Menu pictures count from 1 in their names although the index starts at 0.
  EXPECT_EQ(menu_shot_name(0), "menu_practice_01.png");
  EXPECT_EQ(menu_shot_name(9), "menu_practice_10.png");
  // The environment's value never reaches a file name unchecked.
  EXPECT_EQ(file_safe_keyword("ladder-full"), "ladder-full");
  EXPECT_EQ(file_safe_keyword(" sixty_random "), "sixty_random");
  EXPECT_EQ(file_safe_keyword("../../etc/x"), "etcx");
  // When no allowed character remains, the name falls back to range, so a file name never has an
  // empty part.
  EXPECT_EQ(file_safe_keyword("/\\.."), "range");
  EXPECT_EQ(file_safe_keyword("défi"), "dfi");
}

// A stand-in for the shot pipeline: a pending launch flies for 0.5 s and
// then pauses 1.6 s.
struct Pipeline {
  float flying = 0.0f;
  // A launch, a flight and a pause follow one another, and each step advances just one of them.
  // The early returns keep the frame that starts a flight from also using up its time, and the
  // frame that lands the ball from shortening the pause.
  void step(ShotState& s, float dt) {
    if (s.pending) {
      s.pending.reset();
      s.flight.emplace();
      flying = 0.5f;
      return;
    }
    if (s.flight) {
      flying -= dt;
      if (flying <= 0.0f) {
        s.flight.reset();
        s.pause = 1.6f;
      }
      return;
    }
    if (s.pause > 0.0f) s.pause -= dt;
  }
};

// Keeps the driver's state between frames, because the frame object built in the loop only refers
// to it. The requests and pictures the driver leaves here are not processed, so tests can inspect
// them afterwards.
struct DriverBench {
  fs::path folder = testing::fresh_data_dir("driver") / "screenshots";
  AutoDriver driver;
  ShotState shot;
  Settings settings;
  Rng rng;
  UiFlags flags;
  PracticeView view;
  PracticeControl control;
  engine::Screenshots shots;
  Pipeline pipe;
  int launches = 0;
  std::optional<RunEnd> end;
  // Frames until the driver asks to quit (or the limit).
  int run(const ActiveDrill* drill, int limit = 2000) {
    for (int frame = 0; frame < limit; ++frame) {
      DriverFrame f{driver, shot, settings, rng, flags, view, control};
      f.drill = drill;
      f.screenshots = &shots;
      f.folder = folder;
      f.dt = 0.1f;
      end = drive_frame(f, [&](Rng&) {
        ++launches;
        return ballflight::Launch{};
      });
      if (end) return frame;
      // The model advances after the driver, so the driver sees a change in the shot one frame
      // later.
      pipe.step(shot, 0.1f);
    }
    return -1;
  }
};

TEST(PracticeSysAutomation, FiveShotsOnTheRange) {
  DriverBench b;
  b.driver.shots = 5;
  ASSERT_GE(b.run(nullptr), 0);
  EXPECT_TRUE(b.end && b.end->errors.empty());
  EXPECT_EQ(b.launches, 5);
  EXPECT_TRUE(b.rng.seeded);
  EXPECT_EQ(b.settings.anim_speed, 4.0f);
  EXPECT_TRUE(b.view.dispersion_open);
  EXPECT_EQ(b.view.tab, 1u);
  EXPECT_TRUE(b.flags.scorecard);
  EXPECT_TRUE(fs::is_directory(b.folder));
  std::vector<std::string> names;
  for (const auto& p : b.shots.pending) names.push_back(p.filename().string());
  // One picture for each of the five shots, then one of the results, all numbered by the same
  // counter.
  EXPECT_EQ(names, (std::vector<std::string>{"drill_range_000_coup.png", "drill_range_001_coup.png",
                                             "drill_range_002_coup.png", "drill_range_003_coup.png",
                                             "drill_range_004_coup.png", "drill_range_005_resultats.png"}));
  ASSERT_EQ(b.view.requests.size(), 1u);
  EXPECT_EQ(b.view.requests[0].kind, RequestKind::ExportCsv);
  // The run stays open for more than 3 s after its last step before it ends.
  EXPECT_GT(b.driver.end_timer, 3.0f);
}

TEST(PracticeSysAutomation, FinishedDrillEndsAtOnceAndPlacementsWait) {
  DriverBench b;
  b.driver.shots = 5;
  b.driver.drill_keyword = "sixty";
  ActiveDrill d;
  d.run = make_station_drill(StationDrillMode::Sixty, "t", "k", {}, {});  // finished: no station
  ASSERT_GE(b.run(&d), 0);
  EXPECT_EQ(b.launches, 0);
  // A drill leaves the dispersion panel closed, unlike the free range run above.
  EXPECT_FALSE(b.view.dispersion_open);

  DriverBench w;
  w.control.ball = std::array<double, 2>{0.0, 10.0};  // never consumed
  // A placement that is still waiting blocks the launch, and the delay does not even start to
  // count. The 100 frames cover 10 s, far more than the driver normally waits.
  EXPECT_EQ(w.run(nullptr, 100), -1);
  EXPECT_EQ(w.launches, 0);
  EXPECT_EQ(w.driver.delay, 0.0f);
}

TEST(PracticeSysAutomation, MenuRunShootsTenPages) {
  const fs::path folder = testing::fresh_data_dir("menu") / "screenshots";
  MenuShots run;
  menu::MenuState menu;
  PracticeSetup setup;
  engine::Screenshots shots;
  int frames = 0;
  std::vector<std::uint8_t> pages;
  // No page has this number, so a picture taken on the very first frame would fail the check
  // below.
  std::uint8_t shown_before = 255;
  while (!menu_frame(run, menu, setup, &shots, folder, 0.25f) && frames < 1000) {
    ++frames;
    // A longer queue means that this frame took a picture, so the page it shows is noted and
    // compared with the page of the frame before.
    if (pages.size() < shots.pending.size()) {
      pages.push_back(setup.page);
      EXPECT_EQ(shown_before, setup.page);  // each page settles before its picture
    }
    shown_before = setup.page;
  }
  // The loop does not count the frame that ends the run, hence the + 1: 44 frames of 0.25 s make
  // 11 s.
  EXPECT_EQ(frames + 1, 44);  // quits with the eleventh tick, eleven seconds in
  EXPECT_EQ(menu.screen, menu::MenuScreen::Practice);
  EXPECT_TRUE(menu.capture_mode);
  ASSERT_EQ(shots.pending.size(), 10u);
  EXPECT_EQ(shots.pending.front().filename(), "menu_practice_01.png");
  EXPECT_EQ(shots.pending.back().filename(), "menu_practice_10.png");
  // Page 9 is shown between pages 2 and 3; the other pages follow their numbers.
  EXPECT_EQ(pages, (std::vector<std::uint8_t>{0, 1, 2, 9, 3, 4, 5, 6, 7, 8}));
}

// Both runs fail with the French cause when the pictures cannot be kept:
// a file where the folder should be, or a picture the engine could not write.
TEST(PracticeSysAutomation, UnwritablePicturesEndTheRunsInError) {
  const fs::path dir = testing::fresh_data_dir("unwritable");
  const fs::path blocked = dir / "screenshots";
  fs::create_directories(dir);
  { std::ofstream(blocked) << "x"; }
  // Both messages share this text after the name of their variable. It stops at the parenthesis
  // because the system's reason follows there.
  const std::string cause = " : dossier « " + blocked.string() + " » impossible à créer (";

  DriverBench b;
  b.folder = blocked;
  // The folder is tried on the first frame, so the run ends before a shot is played.
  EXPECT_EQ(b.run(nullptr), 0);
  MenuShots run;
  menu::MenuState menu;
  PracticeSetup setup;
  engine::Screenshots shots;
  std::optional<RunEnd> menu_end;
  for (int i = 0; i < 100 && !menu_end; ++i) menu_end = menu_frame(run, menu, setup, &shots, blocked, 0.25f);
  ASSERT_TRUE(menu_end.has_value());
  EXPECT_TRUE(shots.pending.empty());
  ASSERT_EQ(menu_end->errors.size(), 1u);
  EXPECT_TRUE(menu_end->errors[0].starts_with("QUORVANE_PRACTICE_MENU" + cause)) << menu_end->errors[0];

  ASSERT_TRUE(b.end.has_value());
  ASSERT_EQ(b.end->errors.size(), 1u);
  EXPECT_TRUE(b.end->errors[0].starts_with("QUORVANE_DRILL_AUTO" + cause)) << b.end->errors[0];
  EXPECT_EQ(b.launches, 0);
  // A folder asked for beneath a file: the system's cause in French, never
  // its own words.
  const auto beneath = menu::make_shots_folder("QUORVANE_DRILL_AUTO", blocked / "sous-dossier");
  ASSERT_TRUE(beneath.has_value());
  EXPECT_TRUE(beneath->ends_with("impossible à créer (n'est pas un dossier)")) << *beneath;
  EXPECT_EQ(beneath->find("Not a directory"), std::string::npos) << *beneath;

  // A picture the engine could not write fails the run at its end.
  DriverBench d;
  d.shots.results.push_back({d.folder / "drill_range_000_coup.png", std::unexpected(std::string("disque plein"))});
  // One step of 0.1 s carries the timer from 2.95 past 3 s, so a single frame is enough to reach
  // the end of the run.
  d.driver.end_timer = 2.95f;
  DriverFrame g{d.driver, d.shot, d.settings, d.rng, d.flags, d.view, d.control};
  g.screenshots = &d.shots;
  g.folder = d.folder;
  g.dt = 0.1f;
  const auto last = drive_frame(g, [](Rng&) { return ballflight::Launch{}; });
  ASSERT_TRUE(last.has_value());
  ASSERT_EQ(last->errors.size(), 1u);
  EXPECT_TRUE(last->errors[0].starts_with("capture non écrite : ")) << last->errors[0];
  EXPECT_TRUE(last->errors[0].ends_with("disque plein")) << last->errors[0];
}

TEST(PracticeSysAutomation, DriverRunsInTheAppAndKeepsItsPicturesInTheShotsFolder) {
  // Neither this folder nor its parent exists yet, so finding it at the end shows that the driver
  // created it. The application below then points APPDATA at a folder of its own.
  const fs::path photos = testing::fresh_data_dir("driver_app_photos") / "photos";
  testing::RangeApp a("driver_app", testing::env_of({{"QUORVANE_DRILL_AUTO", "1"}}), photos);
  a.app.world().init_resource<engine::Screenshots>();
  a.app.update();
  a.enter_range();
  // Twelve updates of 0.1 s make 1.2 s, enough for the wait described below but too short for a
  // second shot.
  for (int i = 0; i < 12; ++i) a.app.update();
  // 0.8 s of a ready ball, then the automatic shot is pending.
  EXPECT_EQ(a.res<AutoDriver>().fired, 1u);
  EXPECT_TRUE(a.res<ShotState>().pending);
  // The ball at rest (as the shot's playback leaves it): its picture goes
  // to the --shots-dir folder, made for it.
  a.res<ShotState>().pending.reset();
  // A pause with neither a launch nor a flight is what the driver takes for a ball at rest.
  a.res<ShotState>().pause = 0.5f;
  a.app.update();
  const auto& pending = a.res<engine::Screenshots>().pending;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front(), photos / "drill_range_000_coup.png");
  EXPECT_TRUE(fs::is_directory(photos));
}

}  // namespace
}  // namespace quorvane::practice
