// Unattended menu runs as data: the menu script read from
// QUORVANE_MENU_SCRIPT (navigation words played one per second) and the
// fixed table of pages photographed by the capture run, with the names of
// their screenshot files.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/menu/state.hpp"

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

}  // namespace quorvane::menu
