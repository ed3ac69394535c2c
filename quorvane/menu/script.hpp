// Unattended menu runs as data: the menu script read from
// QUORVANE_MENU_SCRIPT (navigation words played one per second) and the
// fixed table of pages photographed by the capture run, with the names of
// their screenshot files.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/screenshot.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::menu {

inline constexpr const char* menu_script_switch = "QUORVANE_MENU_SCRIPT";
inline constexpr const char* screenshots_folder = "screenshots";

// The script resource (present only when the switch is set).
struct MenuScript {
  std::deque<std::string> words;  // steps still to play
  std::uint64_t step_counter = 0;
  float step_timer = -3.0f;
  float round_timer = 0.0f;
  bool done = false;
};

// The value split at commas, each piece trimmed and lower-cased, blanks dropped.
MenuScript parse_menu_script(std::string_view value);
// The script of the environment switch; none when it is absent or not UTF-8.
std::optional<MenuScript> read_menu_script();

// The navigation flag a script word sets.
enum class NavWord : std::uint8_t { Up, Down, Left, Right, Confirm, Back };
std::optional<NavWord> nav_word(std::string_view word);
// The warning logged for any other word.
std::string unknown_word_warning(std::string_view word);

inline constexpr float script_step_period = 1.0f;
inline constexpr float script_round_capture_at = 6.0f;
inline constexpr float script_round_exit_after = 7.5f;
inline constexpr float capture_page_hold = 1.4f;
inline constexpr float capture_first_wait_limit = 20.0f;
inline constexpr float capture_exit_after = 1.0f;
inline constexpr float capture_fade_threshold = 0.02f;

// "menu_script_07.png", "menu_script_partie.png".
std::string script_step_file(std::uint64_t counter);
inline constexpr std::string_view script_round_file = "menu_script_partie.png";

struct CaptureRow {
  std::string_view name;
  MenuScreen screen;
  std::uint8_t sub_page;
};
inline constexpr std::size_t capture_row_count = 18;
const std::array<CaptureRow, capture_row_count>& capture_table();
// "menu_13_reglages-affichage.png" for row 12.
std::string capture_file(std::size_t row);
// The practice mode a row needs: 3 (the ladder) for "defis", 0 otherwise.
std::uint8_t capture_practice_mode(std::size_t row);

// ---- the runs ----

struct Backdrop;

// The menu is ready when the backdrop loads nothing and shows (or has given
// up on) the course it wants.
bool menu_ready(const Backdrop& backdrop);

// What one frame of the script does.
struct ScriptFrame {
  std::vector<std::string> captures;  // file names in "screenshots"
  std::optional<NavWord> word;
  std::optional<std::string> warning;
  bool exit = false;
};
ScriptFrame script_step(MenuScript& script, AppState state, float dt, bool ready);

// The capture run (resource, with --menu-captures).
struct MenuCaptures {
  std::uint64_t next_row = 0;
  float page_seconds = 0.0f;
  float first_wait = 0.0f;
  // The practice page's chosen mode lives above the menus: the application
  // hands in how to read and write it (none: the rows ignore it).
  std::function<std::optional<std::uint8_t>(const engine::World&)> practice_mode;
  std::function<void(engine::World&, std::uint8_t)> set_practice_mode;
};

struct CaptureView {
  float dt = 0.0f;
  bool settled = false;        // library scanned, no preview pending, backdrop ready and unveiled
  bool previews_pending = false;
  MenuScreen screen = MenuScreen::Home;
  std::uint8_t sub_page = 0;
  std::optional<std::uint8_t> practice_mode;
};
struct CaptureFrame {
  std::optional<std::string> capture;      // file name in "screenshots"
  std::optional<std::size_t> show_row;     // set the page (and practice mode) of this row
  bool exit = false;
};
CaptureFrame capture_step(MenuCaptures& run, const CaptureView& view);

// "capture non écrite : <path> : <error>" for every picture that failed.
std::vector<std::string> unwritten_captures(const engine::Screenshots& shots);

// Makes the pictures' folder; "<run> : dossier « <folder> » impossible à
// créer (<cause>)" when it cannot be made (or a file holds its name).
std::optional<std::string> make_shots_folder(std::string_view run, const std::filesystem::path& folder);

// Systems: the script every frame in every state (after the navigation
// input), the capture run every frame of the menu.
void run_script(engine::World& world);
void run_captures(engine::World& world);

}  // namespace quorvane::menu
