/*
 * Checks the rules that keep the menu's state coherent, then the reading of the script that drives
 * it unattended. A page change resets entered_at to NaN, stamp_entry fills it with the first time
 * it is given, and page_progress turns the time since then into the animation's progress.
 * Selection and tee rank are repaired against the current counts, which may have shrunk. The
 * script is split into a queue of words, each translated on its own, so an unknown word is found
 * only at that point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/menu/script.hpp"
#include "quorvane/menu/state.hpp"

namespace quorvane::menu {
namespace {

TEST(MenuState, PageChangesAndAnimation) {
  MenuState s;
  s.screen = MenuScreen::Settings;
  s.sub_page = 6;
  s.entered_at = 3.0;
  apply_goto(s, {MenuScreen::Settings, 6});  // same tab: nothing
  EXPECT_EQ(s.entered_at, 3.0);
  // NaN marks an entry whose time is not known yet; the next stamp_entry sets it.
  apply_goto(s, {MenuScreen::Settings, 2});
  EXPECT_EQ(s.sub_page, 2);
  EXPECT_TRUE(std::isnan(s.entered_at));

  s = MenuState{};
  s.screen = MenuScreen::Practice;
  s.entered_at = 1.0;
  apply_goto(s, {MenuScreen::Practice, 4});  // sub-page ignored on Practice
  EXPECT_EQ(s.entered_at, 1.0);
  EXPECT_EQ(s.sub_page, 0);

  // Entering the wizard from another page asks the course list to scroll to the selection.
  apply_goto(s, {MenuScreen::Setup, 0});
  EXPECT_TRUE(s.scroll_to_selection);
  EXPECT_EQ(s.screen, MenuScreen::Setup);
  s.scroll_to_selection = false;
  apply_goto(s, {MenuScreen::Setup, 1});
  apply_goto(s, {MenuScreen::Setup, 0});  // inside the wizard: no scroll request
  EXPECT_FALSE(s.scroll_to_selection);

  stamp_entry(s, 10.0);
  EXPECT_EQ(s.entered_at, 10.0);
  // A second stamp is ignored, otherwise the animation would start again at each call.
  stamp_entry(s, 11.0);
  EXPECT_EQ(s.entered_at, 10.0);
  EXPECT_FLOAT_EQ(page_progress(s, 10.0), 0.0f);
  // After 0.14 s the progress is 1 - 0.5³ = 0.875, which matches a cubic ease-out at half of 0.28
  // s.
  EXPECT_FLOAT_EQ(page_progress(s, 10.14), 1.0f - 0.125f);
  EXPECT_FLOAT_EQ(page_progress(s, 11.0), 1.0f);
  // Capture mode shows the page in its final place at once, so that no image catches it moving.
  s.capture_mode = true;
  EXPECT_FLOAT_EQ(page_progress(s, 10.0), 1.0f);

  EXPECT_EQ(screen_debug_text(MenuScreen::Home, 3), "Home");
  EXPECT_EQ(screen_debug_text(MenuScreen::Setup, 2), "Setup(2)");
  EXPECT_EQ(screen_debug_text(MenuScreen::Settings, 6), "Settings(6)");
  EXPECT_EQ(screen_debug_text(MenuScreen::AddCourse, 0), "AddCourse");
}

TEST(MenuState, EnterMenu) {
  MenuState s;
  s.quit_open = true;
  s.entered_at = 2.0;
  enter_menu(s, false);  // already Home: not animated again
  EXPECT_FALSE(s.quit_open);
  EXPECT_EQ(s.entered_at, 2.0);
  enter_menu(s, true);
  EXPECT_EQ(s.screen, MenuScreen::Online);
  EXPECT_TRUE(std::isnan(s.entered_at));
}

TEST(MenuState, SelectionRepairAndTeeClamp) {
  Settings s;
  s.course.reset();
  repair_selection(s, 0);
  EXPECT_FALSE(s.course.has_value());
  repair_selection(s, 3);
  EXPECT_EQ(s.course, 0u);
  s.course = 2;
  repair_selection(s, 3);
  EXPECT_EQ(s.course, 2u);
  // Index 2 was valid among three courses but is past the end of two, so the selection returns to
  // the first.
  repair_selection(s, 2);
  EXPECT_EQ(s.course, 0u);

  s.tee_rank = 5;
  clamp_tee_rank(s, 3);
  EXPECT_EQ(s.tee_rank, 2u);
  // With no tees the rank becomes 0; taking one from a count of zero would wrap around in an
  // unsigned type.
  clamp_tee_rank(s, 0);
  EXPECT_EQ(s.tee_rank, 0u);
  // Without a course there is nothing to clamp against, so the rank is kept.
  s.course.reset();
  s.tee_rank = 9;
  clamp_tee_rank(s, 1);
  EXPECT_EQ(s.tee_rank, 9u);
}

TEST(MenuState, PanelHeights) {
  EXPECT_EQ(panel_height(std::nullopt, 500.0f, 260.0f), 500.0f);
  EXPECT_EQ(panel_height(0.0f, 500.0f, 260.0f), 500.0f);
  EXPECT_EQ(panel_height(100.0f, 500.0f, 260.0f), 260.0f);
  EXPECT_EQ(panel_height(300.0f, 500.0f, 260.0f), 300.0f);
  EXPECT_EQ(panel_height(900.0f, 500.0f, 260.0f), 500.0f);
  // When the room is smaller than the minimum, the room wins: 200, not 260.
  EXPECT_EQ(panel_height(100.0f, 200.0f, 260.0f), 200.0f);
  EXPECT_EQ(stored_height_for(100.0f), 144.0f);
  EXPECT_EQ(veil_alphas(MenuScreen::Home), (std::pair<std::uint8_t, std::uint8_t>{197, 27}));
  EXPECT_EQ(veil_alphas(MenuScreen::History), (std::pair<std::uint8_t, std::uint8_t>{142, 115}));
}

TEST(MenuScript, ParsesWords) {
  MenuScript s = parse_menu_script(" Down, ,CONFIRM ,");
  EXPECT_EQ(s.words, (std::deque<std::string>{"down", "confirm"}));
  // The timer starts below zero to give the menu extra time before the first word.
  EXPECT_EQ(s.step_timer, -3.0f);
  EXPECT_EQ(s.step_counter, 0u);
  EXPECT_FALSE(s.done);
  EXPECT_TRUE(parse_menu_script("").words.empty());
  EXPECT_TRUE(parse_menu_script("  ,\t, ").words.empty());

  ::unsetenv(menu_script_switch);
  EXPECT_FALSE(read_menu_script().has_value());
  ::setenv(menu_script_switch, "up,Back", 1);
  auto read = read_menu_script();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->words, (std::deque<std::string>{"up", "back"}));
  ::setenv(menu_script_switch, "up,\xff", 1);
  // The byte 0xFF never occurs in UTF-8, and it makes the whole script be refused, valid "up"
  // included.
  EXPECT_FALSE(read_menu_script().has_value());
  ::unsetenv(menu_script_switch);

  EXPECT_EQ(nav_word("confirm"), NavWord::Confirm);
  EXPECT_EQ(nav_word("left"), NavWord::Left);
  EXPECT_FALSE(nav_word("haut").has_value());
  EXPECT_EQ(unknown_word_warning("haut"), "QUORVANE_MENU_SCRIPT : commande inconnue haut");
}

TEST(MenuScript, FileNamesAndCaptureTable) {
  EXPECT_EQ(script_step_file(0), "menu_script_00.png");
  EXPECT_EQ(script_step_file(7), "menu_script_07.png");
  // Capture files are numbered from 1 although rows count from 0, unlike the script's step files.
  EXPECT_EQ(capture_file(0), "menu_01_accueil.png");
  EXPECT_EQ(capture_file(11), "menu_12_reglages-realisme.png");
  EXPECT_EQ(capture_file(12), "menu_13_reglages-affichage.png");
  EXPECT_EQ(capture_file(17), "menu_18_reglages-capteur.png");
  EXPECT_EQ(capture_practice_mode(7), 3);
  EXPECT_EQ(capture_practice_mode(6), 0);
  const auto& t = capture_table();
  EXPECT_EQ(t[4].screen, MenuScreen::Setup);
  EXPECT_EQ(t[4].sub_page, 3);
  EXPECT_EQ(t[10].screen, MenuScreen::AddCourse);
}

}  // namespace
}  // namespace quorvane::menu
