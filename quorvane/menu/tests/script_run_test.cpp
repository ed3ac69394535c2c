// The unattended menu runs step by step: the script's ticks, captures and
// exit, its round photograph, and the capture run's walk over its table.
#include <gtest/gtest.h>

#include "quorvane/menu/backdrop.hpp"
#include "quorvane/menu/script.hpp"

namespace quorvane::menu {
namespace {

// Runs the script for `seconds` in frames of `dt`, gathering what it did.
ScriptFrame run_for(MenuScript& s, float seconds, AppState state = AppState::Menu, bool ready = true) {
  ScriptFrame all;
  for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
    ScriptFrame f = script_step(s, state, 0.1f, ready);
    for (auto& c : f.captures) all.captures.push_back(std::move(c));
    if (f.word) all.word = f.word;
    if (f.warning) all.warning = f.warning;
    all.exit = all.exit || f.exit;
  }
  return all;
}

TEST(MenuScriptRun, StepsOnePerSecondOfReadyMenu) {
  MenuScript s = parse_menu_script("down,haut,confirm");
  // Waiting on the backdrop: nothing moves.
  EXPECT_TRUE(run_for(s, 10.0f, AppState::Menu, false).captures.empty());
  EXPECT_FLOAT_EQ(s.step_timer, -3.0f);
  // The first step after 4 s of ready menu.
  ScriptFrame f = run_for(s, 3.95f);
  EXPECT_TRUE(f.captures.empty());
  f = run_for(s, 0.1f);
  EXPECT_EQ(f.captures, std::vector<std::string>{"menu_script_00.png"});
  EXPECT_EQ(f.word, NavWord::Down);
  f = run_for(s, 1.0f);
  EXPECT_EQ(f.captures, std::vector<std::string>{"menu_script_01.png"});
  EXPECT_FALSE(f.word.has_value());
  EXPECT_EQ(f.warning, "QUORVANE_MENU_SCRIPT : commande inconnue haut");
  f = run_for(s, 1.0f);
  EXPECT_EQ(f.word, NavWord::Confirm);
  // Three words take five ticks: the fourth sets done, the fifth asks for the exit.
  f = run_for(s, 1.0f);
  EXPECT_FALSE(f.exit);
  EXPECT_TRUE(s.done);
  f = run_for(s, 1.0f);
  EXPECT_EQ(f.captures, std::vector<std::string>{"menu_script_04.png"});
  EXPECT_TRUE(f.exit);
}

TEST(MenuScriptRun, EmptyScriptAndRound) {
  MenuScript s = parse_menu_script("  ,  ");
  ScriptFrame f = run_for(s, 5.5f);  // steps at 4 s and 5 s of ready menu
  EXPECT_EQ(f.captures, (std::vector<std::string>{"menu_script_00.png", "menu_script_01.png"}));
  EXPECT_TRUE(f.exit);

  MenuScript round;
  f = run_for(round, 5.95f, AppState::Playing);
  EXPECT_TRUE(f.captures.empty());
  f = run_for(round, 0.1f, AppState::Playing);
  EXPECT_EQ(f.captures, std::vector<std::string>{"menu_script_partie.png"});
  EXPECT_FALSE(run_for(round, 1.4f, AppState::Playing).exit);
  EXPECT_TRUE(run_for(round, 0.2f, AppState::Playing).exit);
}

TEST(MenuScriptRun, MenuReady) {
  Backdrop b;
  EXPECT_TRUE(menu_ready(b));
  b.wanted = "/a";
  EXPECT_FALSE(menu_ready(b));
  b.failed = "/a";
  EXPECT_TRUE(menu_ready(b));
  b.job = BackdropJob{"/b", engine::channel<BackdropLoad>().second};
  EXPECT_FALSE(menu_ready(b));
}

// The capture run against a menu that obeys it at once.
TEST(MenuCapturesRun, WalksTheTableThenExits) {
  MenuCaptures run;
  CaptureView view;
  view.dt = 0.1f;
  view.practice_mode = 2;  // left on a practice mode by the player
  // Not settled: waits (at most 20 s).
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(capture_step(run, view).capture.has_value());
  view.settled = true;
  std::vector<std::string> files;
  bool exited = false;
  for (int i = 0; i < 2000 && !exited; ++i) {
    const CaptureFrame f = capture_step(run, view);
    if (f.show_row) {
      const CaptureRow& row = capture_table()[*f.show_row];
      view.screen = row.screen;
      view.sub_page = row.sub_page;
      view.practice_mode = capture_practice_mode(*f.show_row);
    }
    if (f.capture) files.push_back(*f.capture);
    exited = f.exit;
  }
  ASSERT_TRUE(exited);
  ASSERT_EQ(files.size(), capture_row_count);
  EXPECT_EQ(files.front(), "menu_01_accueil.png");
  EXPECT_EQ(files[7], "menu_08_defis.png");
  EXPECT_EQ(files.back(), "menu_18_reglages-capteur.png");

  // A pending preview holds the capture; the first page stops waiting after 20 s.
  MenuCaptures held;
  CaptureView busy;
  busy.dt = 0.5f;
  busy.previews_pending = true;
  for (int i = 0; i < 39; ++i) EXPECT_FALSE(capture_step(held, busy).capture.has_value());
  EXPECT_FLOAT_EQ(held.first_wait, 19.5f);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(capture_step(held, busy).capture.has_value());
  busy.previews_pending = false;
  EXPECT_EQ(capture_step(held, busy).capture, "menu_01_accueil.png");
}

}  // namespace
}  // namespace quorvane::menu
