/*
 * Turns unattended practice into two state machines that advance by the frame time: drive_frame
 * launches shots, waits for each to end, then counts down to the exit, while menu_frame steps
 * through the practice pages. Both keep their progress in a resource (AutoDriver, MenuShots), so
 * each call does a little and returns nothing until the program must quit. The RunEnd they then
 * return goes to finish, which turns it into log lines and an exit code. The systems at the bottom
 * only gather resources and pass them on as plain references and pointers. The driver depends on
 * apply_setup_frame in the canvas code, whose ready flag tells it that a new situation is in
 * place.
 */
#include "quorvane/practice/automation.hpp"

#include <array>
#include <cstdio>
#include <limits>
#include <system_error>

#include "common/format.hpp"
#include "engine/log.hpp"
#include "quorvane/menu/script.hpp"
#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/plugin.hpp"

namespace quorvane::practice {

namespace {

constexpr std::string_view driver_switch = "QUORVANE_DRILL_AUTO";
constexpr std::string_view menu_switch = "QUORVANE_PRACTICE_MENU";

// Without a screenshot resource no picture could have been asked for, so the run counts as a
// success.
RunEnd checked_end(const engine::Screenshots* shots) {
  return RunEnd{shots ? menu::unwritten_captures(*shots) : std::vector<std::string>{}};
}

// Logs the causes and quits: code 1 when the run failed.
void finish(const RunEnd& end, const engine::Log* log, engine::MessageWriter<engine::AppExit>& exit) {
  for (const std::string& line : end.errors) {
    if (log) log->error(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
  }
  exit.write(end.errors.empty() ? engine::AppExit::success() : engine::AppExit::error(1));
}

}  // namespace

std::string file_safe_keyword(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    // The ranges are spelled out so that the result does not depend on the locale. Dots,
    // separators and the bytes of accented letters are dropped, which keeps the result a single
    // file name: "../op 36" gives "op36".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) out.push_back(c);
  }
  return out.empty() ? std::string("range") : out;
}

std::string driver_shot_name(const AutoDriver& driver, std::string_view name) {
  return common::format("drill_{}_{:03}_{}.png", driver.drill_keyword, driver.captures, name);
}

std::string menu_shot_name(std::size_t page) { return common::format("menu_practice_{:02}.png", page + 1); }

std::uint8_t menu_run_page(std::size_t step) {
  // The file name follows the step and not the page: step 3 shows page 9 and is saved as
  // menu_practice_04.png. Step 10, the wait after the last picture, falls back to page 0.
  static constexpr std::array<std::uint8_t, 10> pages{0, 1, 2, 9, 3, 4, 5, 6, 7, 8};
  return step < pages.size() ? pages[step] : 0;
}

void driver_screenshot(engine::Screenshots& shots, const std::filesystem::path& folder, AutoDriver& driver,
                       std::string_view name) {
  // The name uses the count before it is raised, so the first picture is number 000.
  shots.save_to_disk(folder / driver_shot_name(driver, name));
  driver.captures += 1;
}

std::optional<RunEnd> drive_frame(DriverFrame& f, const std::function<ballflight::Launch(Rng&)>& launch) {
  AutoDriver& d = f.driver;
  auto screenshot = [&](std::string_view name) {
    // Without screenshots the count still advances, so a headless run goes through the same
    // states.
    if (f.screenshots) driver_screenshot(*f.screenshots, f.folder, d, name);
    else d.captures += 1;
  };
  f.settings.anim_speed = 4.0f;
  if (d.drill_keyword == "range" && d.fired == 0 && !f.view.dispersion_open) {
    f.view.dispersion_open = true;
    f.view.tab = 1;
  }
  if (auto error = menu::make_shots_folder(driver_switch, f.folder)) return RunEnd{{*error}};

  // A negative end_timer means shots are still being played. From 0 on it counts seconds, and this
  // branch returns before any launch code.
  if (d.end_timer >= 0.0f) {
    const float before = d.end_timer;
    d.end_timer += f.dt;
    // Comparing the values before and after the step takes the picture in the one frame that
    // crosses 1.5 s, whatever the frame rate. The rest of the 3 s leaves time for it to be written
    // before checked_end looks.
    if (before <= 1.5f && d.end_timer > 1.5f) screenshot("resultats");
    if (d.end_timer > 3.0f) return checked_end(f.screenshots);
    return std::nullopt;
  }

  // shot_taken starts true and is cleared by a launch, so there is one picture per shot and none
  // before the first.
  if (f.shot.pause > 0.0f && f.shot.pause < 0.7f && !d.shot_taken) {
    d.shot_taken = true;
    screenshot("coup");
  }

  const bool done = f.drill && (run_finished(f.drill->run) || f.drill->stopped);
  if (!ball_ready(f.shot)) {
    d.delay = 0.0f;
    return std::nullopt;
  }
  // Tested after ball_ready, so the last shot has ended and its pause has run out before the
  // results open. Setting end_timer here also makes the export request go out once.
  if (done || d.fired >= d.shots) {
    f.flags.scorecard = true;  // the first interface flag: the results window
    d.end_timer = 0.0f;
    f.view.requests.push_back({RequestKind::ExportCsv});
    return std::nullopt;
  }
  // A ball or pin still waiting in the control means the layout is not applied yet. The 0.8 s
  // delay starts again from zero whenever that happens.
  if (!f.control.ball && !f.control.pin && (!f.drill || f.drill->ready)) {
    d.delay += f.dt;
    if (d.delay > 0.8f) {
      d.delay = 0.0f;
      d.fired += 1;
      d.shot_taken = false;
      // A generator that is already seeded keeps its state; otherwise the fixed seed makes the run
      // repeatable.
      if (!f.rng.seeded) {
        f.rng.seeded = true;
        f.rng.state = keyboard_rng_seed;
      }
      f.shot.pending = PendingLaunch{launch(f.rng), std::nullopt};
    }
  } else {
    d.delay = 0.0f;
  }
  return std::nullopt;
}

std::optional<RunEnd> menu_frame(MenuShots& run, menu::MenuState& menu, PracticeSetup& setup,
                                 engine::Screenshots* screenshots, const std::filesystem::path& folder, float dt) {
  if (menu.screen != menu::MenuScreen::Practice) {
    menu.screen = menu::MenuScreen::Practice;
    menu.entered_at = std::numeric_limits<double>::quiet_NaN();
  }
  menu.capture_mode = true;
  // The page to photograph is shown for the whole second before its
  // picture: a page photographed in its first frame is not laid out yet.
  setup.page = menu_run_page(run.page);
  run.timer += dt;
  if (run.timer < 1.0f) return std::nullopt;
  run.timer = 0.0f;
  // Checked a full second after the tenth picture, which gives that picture time to reach the
  // disk.
  if (run.page >= 10) return checked_end(screenshots);
  if (auto error = menu::make_shots_folder(menu_switch, folder)) return RunEnd{{*error}};
  if (screenshots) screenshots->save_to_disk(folder / menu_shot_name(run.page));
  run.page += 1;
  return std::nullopt;
}

void auto_driver(engine::Commands, engine::Res<engine::Time> time, engine::Res<Course> course,
                 engine::Res<RoundRes> round, engine::Res<ClubTable> clubs, engine::Res<Aim> aim,
                 engine::Res<PracticeControl> control, engine::OptRes<ActiveDrill> drill,
                 engine::ResMut<AutoDriver> driver, engine::ResMut<ShotState> shot, engine::ResMut<Settings> settings,
                 engine::ResMut<Rng> rng, engine::ResMut<UiFlags> flags, engine::ResMut<PracticeView> view,
                 engine::OptResMut<engine::Screenshots> screenshots, engine::OptRes<engine::Log> log,
                 engine::MessageWriter<engine::AppExit> exit) {
  DriverFrame f{*driver, *shot, *settings, *rng, *flags, *view, *control};
  f.drill = drill ? &*drill : nullptr;
  f.screenshots = screenshots ? &*screenshots : nullptr;
  f.folder = driver->folder;
  f.dt = time->delta();
  const Settings& s = *settings;
  // Captures by reference, which is sound because drive_frame calls it before returning and does
  // not keep it.
  auto launch = [&](Rng& r) { return auto_shot(*course, *round, *aim, clubs->rows, s, r); };
  if (const auto end = drive_frame(f, launch)) finish(*end, log ? &*log : nullptr, exit);
}

void menu_shots(engine::Res<engine::Time> time, engine::ResMut<MenuShots> run, engine::ResMut<menu::MenuState> menu,
                engine::ResMut<PracticeSetup> setup, engine::OptResMut<engine::Screenshots> screenshots,
                engine::OptRes<engine::Log> log, engine::MessageWriter<engine::AppExit> exit) {
  if (const auto end = menu_frame(*run, *menu, *setup, screenshots ? &*screenshots : nullptr,
                                  menu::screenshots_folder, time->delta()))
    finish(*end, log ? &*log : nullptr, exit);
}

}  // namespace quorvane::practice
