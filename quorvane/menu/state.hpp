// The menu's state as data: the page shown, the per-frame request record that
// pages fill, and the frame-level rules that do not draw (page changes, the
// entry animation, the selection repair after a library scan, panel heights).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::menu {

enum class MenuScreen : std::uint8_t {
  Home = 0,
  Setup = 1,  // sub-page: wizard step 0-4
  Practice = 2,
  Online = 3,
  History = 4,
  AddCourse = 5,
  Settings = 6,  // sub-page: settings tab 0-6
};

// "Home", "Setup(2)", "Settings(6)": part of the page's GUI identity.
std::string screen_debug_text(MenuScreen screen, std::uint8_t sub_page);
// Setup and Settings carry a sub-page; the other pages ignore it.
bool has_sub_page(MenuScreen screen);

struct MenuState {
  std::string search;
  std::string folder_text;
  double entered_at = std::numeric_limits<double>::quiet_NaN();  // NaN: not yet stamped
  std::uint64_t home_focus = 0;
  MenuScreen screen = MenuScreen::Home;
  std::uint8_t sub_page = 0;
  bool quit_open = false;
  bool online_host = false;
  bool scroll_to_selection = false;
  bool capture_mode = false;
  // The launch-monitor port in force (the server's, or the last tried); set
  // when the settings page first shows.
  std::optional<std::uint16_t> port_in_force;
  // A text field had the keyboard at the start of the previous menu frame:
  // the Enter that closed it is the field's, not the page's.
  bool text_input_before = false;
  // Why the last round asked for (from the command line or a page) could
  // not start; the home page's course block keeps showing it until a round
  // starts.
  std::optional<std::string> start_failure;
};

struct MenuGoto {
  MenuScreen screen = MenuScreen::Home;
  std::uint8_t sub_page = 0;
  friend bool operator==(const MenuGoto&, const MenuGoto&) = default;
};

// Filled by the pages during one frame; a later write replaces an earlier one.
struct MenuRequest {
  std::optional<PendingStart> start;         // saved configuration first
  std::optional<PendingStart> online_start;  // no save
  std::optional<MenuGoto> go_to;
  bool exit = false;
};

// Stored form of an absent page request.
inline constexpr std::uint8_t no_screen_byte = 255;

// Step 12a of the menu frame: shows the asked page; a change of page (or of
// wizard step / settings tab) restarts the entry animation. Entering the
// wizard's first step from another page asks the course grid to scroll to
// the selection.
void apply_goto(MenuState& state, MenuGoto go_to);

// Which page the menu shows when the application comes back to it.
void enter_menu(MenuState& state, bool online_room_open);

// Stamps `entered_at` with the clock when it is not stamped yet.
void stamp_entry(MenuState& state, double now);

inline constexpr double page_slide_seconds = 0.28;
inline constexpr float page_slide_px = 18.0f;
// Progress of the page's entry animation, 0 to 1 (ease-out cubic); 1 in
// capture mode.
float page_progress(const MenuState& state, double now);

// After a library scan: select entry 0 when nothing valid is selected and
// the library is not empty.
void repair_selection(Settings& settings, std::size_t entry_count);
// Every frame: keep the tee rank inside the selected entry's tee choices.
void clamp_tee_rank(Settings& settings, std::size_t tee_choice_count);

// Height of a panel sized from its content's height on the previous frame.
float panel_height(std::optional<float> stored, float available, float minimum);
// What a panel stores for the next frame.
inline float stored_height_for(float content_height) { return content_height + 44.0f; }

// Alphas (A left, B right) of the veil painted over the background.
std::pair<std::uint8_t, std::uint8_t> veil_alphas(MenuScreen screen);

}  // namespace quorvane::menu
