// The unattended menu runs as systems: the script plays one navigation
// word per second of ready menu and photographs each step; the capture run
// shows each page of its table and photographs it. Both quit when done,
// with an error code when a picture could not be written (the run did not
// do its job) or the screenshots folder cannot be made.
#include <filesystem>
#include <system_error>

#include "common/format.hpp"
#include "common/os_error.hpp"
#include "engine/app.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "quorvane/menu/backdrop.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/script.hpp"

namespace quorvane::menu {

namespace {

std::filesystem::path shot_path(std::string_view name) { return std::filesystem::path(screenshots_folder) / name; }

// The `menu::` prefix picks the two-argument version; the folder is relative, so it lands under
// the working directory.
std::optional<std::string> make_shots_folder(std::string_view run) { return menu::make_shots_folder(run, screenshots_folder); }

// Ends the run: success when every picture was written.
void finish(engine::World& world, const std::vector<std::string>& errors) {
  const auto* log = world.try_resource<engine::Log>();
  for (const std::string& line : errors) {
    if (log) log->error(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
  }
  // A single error line is enough to turn the exit code into 1.
  world.resource_mut<engine::Messages<engine::AppExit>>().write(errors.empty() ? engine::AppExit::success()
                                                                                : engine::AppExit::error(1));
}

void finish_checked(engine::World& world) {
  const auto* shots = world.try_resource<engine::Screenshots>();
  finish(world, shots ? unwritten_captures(*shots) : std::vector<std::string>{});
}

// Only adds a flag and leaves `nav.held` alone, so a played word does not repeat. It has to run
// after `nav_input`, whose `step_nav` clears all flags first.
void set_nav(MenuNav& nav, NavWord word) {
  switch (word) {
    case NavWord::Up: nav.up = true; break;
    case NavWord::Down: nav.down = true; break;
    case NavWord::Left: nav.left = true; break;
    case NavWord::Right: nav.right = true; break;
    case NavWord::Confirm: nav.confirm = true; break;
    case NavWord::Back: nav.back = true; break;
  }
}

}  // namespace

bool menu_ready(const Backdrop& b) {
  if (b.job) return false;
  if (!b.wanted) return true;
  // A course that failed to load counts as ready; otherwise the script, which stands still while
  // the menu is not ready, would wait for it without end.
  return (b.current && b.current->folder == *b.wanted) || b.failed == b.wanted;
}

ScriptFrame script_step(MenuScript& script, AppState state, float dt, bool ready) {
  ScriptFrame frame;
  if (state == AppState::Playing) {
    const float before = script.round_timer;
    script.round_timer += dt;
    // Comparing the time before and after the step makes the picture a one-off: it is taken in the
    // frame that goes, say, from 5.99 to 6.01 s.
    if (before < script_round_capture_at && script.round_timer >= script_round_capture_at) {
      frame.captures.emplace_back(script_round_file);
    }
    if (script.round_timer > script_round_exit_after) frame.exit = true;
    return frame;
  }
  if (!ready) return frame;
  // Counts ready time only. The timer starts at -3, so the first step comes after 4 s and the
  // later ones about 1 s apart.
  script.step_timer += dt;
  if (script.step_timer < script_step_period) return frame;
  script.step_timer = 0.0f;
  frame.captures.push_back(script_step_file(script.step_counter));
  ++script.step_counter;
  // Once the words run out, the first empty step sets `done` and the second one exits, each with
  // its picture. Three words thus give five pictures, 00 to 04.
  if (script.words.empty()) {
    if (script.done) frame.exit = true;
    script.done = true;
    return frame;
  }
  const std::string word = std::move(script.words.front());
  script.words.pop_front();
  frame.word = nav_word(word);
  // An unknown word still uses up its step and its picture; the run goes on with the next word.
  if (!frame.word) frame.warning = unknown_word_warning(word);
  return frame;
}

CaptureFrame capture_step(MenuCaptures& run, const CaptureView& view) {
  CaptureFrame frame;
  // Holds back only the first row, for at most 20 s in total; after that the run starts even if
  // the menu has not settled.
  if (run.next_row == 0 && run.first_wait < capture_first_wait_limit && !view.settled) {
    run.first_wait += view.dt;
    return frame;
  }
  run.page_seconds += view.dt;
  if (run.next_row >= capture_row_count) {
    // `page_seconds` went back to 0 with the last picture, so this leaves it more than 1 s to be
    // written before `finish_checked` reads the results.
    frame.exit = run.page_seconds > capture_exit_after;
    return frame;
  }
  const std::size_t row = run.next_row;
  const CaptureRow& wanted = capture_table()[row];
  const bool same_page =
      view.screen == wanted.screen && (!has_sub_page(wanted.screen) || view.sub_page == wanted.sub_page);
  // Only "3 or not 3" matters: a stored mode 5 is fine for the "practice" row, but "defis" needs
  // exactly 3. A run given `practice_mode` also needs `set_practice_mode`, or a wrong mode would
  // be asked for again every frame.
  const bool mode_ok = !view.practice_mode || (*view.practice_mode == 3) == (capture_practice_mode(row) == 3);
  if (same_page && mode_ok) {
    if (run.page_seconds >= capture_page_hold && !view.previews_pending) {
      frame.capture = capture_file(row);
      ++run.next_row;
      run.page_seconds = 0.0f;
    }
    return frame;
  }
  // Asks for the page and restarts the hold, so the 1.4 s count from when the right page shows. If
  // something changes the page meanwhile, it is brought back and the wait begins again.
  frame.show_row = row;
  run.page_seconds = 0.0f;
  return frame;
}

std::optional<std::string> make_shots_folder(std::string_view run, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Creating a folder that already exists is no error, so this can be called repeatedly.
  // `is_directory` reuses `ec`, and the message falls back to the name clash when no system error
  // was set.
  if (!ec && std::filesystem::is_directory(folder, ec)) return std::nullopt;
  return common::format("{} : dossier « {} » impossible à créer ({})", run, folder.string(),
                        ec ? common::os_error_text(ec) : std::string("un fichier porte ce nom"));
}

std::vector<std::string> unwritten_captures(const engine::Screenshots& shots) {
  std::vector<std::string> lines;
  for (const auto& r : shots.results) {
    if (!r.outcome) lines.push_back(common::format("capture non écrite : {} : {}", r.path.string(), r.outcome.error()));
  }
  return lines;
}

void run_script(engine::World& world) {
  auto& script = world.resource_mut<MenuScript>();
  // Checked every frame before the script advances, so a missing folder ends the run without using
  // up a word.
  if (auto error = make_shots_folder(menu_script_switch)) return finish(world, {*error});
  const AppState state = world.resource<engine::State<AppState>>().current;
  const ScriptFrame frame =
      script_step(script, state, world.resource<engine::Time>().delta(), menu_ready(world.resource<Backdrop>()));
  for (const std::string& name : frame.captures) {
    world.resource_mut<engine::Screenshots>().save_to_disk(shot_path(name));
  }
  if (frame.word) set_nav(world.resource_mut<MenuNav>(), *frame.word);
  if (frame.warning) {
    if (const auto* log = world.try_resource<engine::Log>()) log->warn(*frame.warning);
  }
  if (frame.exit) finish_checked(world);
}

void run_captures(engine::World& world) {
  auto& run = world.resource_mut<MenuCaptures>();
  auto& state = world.resource_mut<MenuState>();
  state.capture_mode = true;
  const auto& lib = world.resource<library::Library>();
  const auto& backdrop = world.resource<Backdrop>();
  CaptureView view;
  view.dt = world.resource<engine::Time>().delta();
  view.previews_pending = !lib.pending.empty();
  // An active backdrop must also have faded to 0.02 or less, so that the first picture does not
  // show it veiled.
  view.settled = lib.scanned && lib.pending.empty() && menu_ready(backdrop) &&
                 (!backdrop.active || backdrop.fade <= capture_fade_threshold);
  view.screen = state.screen;
  view.sub_page = state.sub_page;
  if (run.practice_mode) view.practice_mode = run.practice_mode(world);
  const CaptureFrame frame = capture_step(run, view);
  if (frame.show_row) {
    const CaptureRow& row = capture_table()[*frame.show_row];
    // When only the practice mode is wrong, the page and its entry time are left as they are.
    if (state.screen != row.screen || (has_sub_page(row.screen) && state.sub_page != row.sub_page)) {
      state.screen = row.screen;
      state.sub_page = row.sub_page;
      // NaN compares equal to no time, so the entry time of the previous page is not carried over.
      state.entered_at = std::numeric_limits<double>::quiet_NaN();
    }
    if (run.set_practice_mode) run.set_practice_mode(world, capture_practice_mode(*frame.show_row));
  }
  if (frame.capture) {
    if (auto error = make_shots_folder("--menu-captures")) return finish(world, {*error});
    world.resource_mut<engine::Screenshots>().save_to_disk(shot_path(*frame.capture));
  }
  // `next_row` stays at the end of the table, so the exit is requested again each frame until the
  // application stops.
  if (frame.exit) finish_checked(world);
}

}  // namespace quorvane::menu
