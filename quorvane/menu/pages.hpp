// The frames of the practice, online, history, add-course and settings
// pages: the page header, the launch-monitor pill on some of them, and the
// cards whose content the page's own module draws (registered in
// `PageContents`). Only the card geometry lives here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "quorvane/menu/state.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

struct MenuParams;

struct PageHeader {
  std::string_view kicker;
  std::string_view title;
  bool pill = false;
};
// The header of a framed page (`Setup` has its own).
PageHeader page_header(MenuScreen screen);

// Card geometry of a page rectangle: cards start 122 px under the top and
// end 40 px above the bottom; L and R are the side margins.
struct CardArea {
  float left = 0, right = 0, top = 0, bottom = 0;
  float available() const { return bottom - top; }
};
CardArea card_area(Rect page);

// Practice: the rail of modes (left) and the body card.
float practice_rail_width(const CardArea& a);

// One row of the practice rail: the mode (the practice set-up's chosen
// mode, the order of the practice start's modes), its title and subtitle.
struct PracticeRailItem {
  std::uint8_t mode;
  std::string_view title;
  std::string_view subtitle;
};
// The practice group (0, 1, 2, 9), then the challenges (3 to 8).
const std::array<PracticeRailItem, 10>& practice_rail_items();
// Modes 3 to 8 are challenges.
bool practice_mode_is_challenge(std::uint8_t mode);
// The keyboard on the rail: Down moves one row on, then Up one row back
// (Up wins when both are set); a mode the rail does not list counts as its
// first row.
std::uint8_t practice_rail_nav(std::uint8_t mode, bool up, bool down);
// The row height of a rail from `top` down to `bottom`.
float practice_rail_row_height(float top, float bottom);
// The rail over the card area of a page whose bottom edge is `page_bottom`.
void practice_rail(MenuParams& p, const CardArea& a, float page_bottom);
// Online: the side card's width.
float online_side_width(const CardArea& a);
// History: the single card, at most 1300 wide, centred.
Rect history_card(const CardArea& a, float height);
// Add-course: the left card's width ("gen"); the right card follows 24 px on.
float add_course_left_width(const CardArea& a);
// Settings: the tab rail's width and height.
float settings_rail_width(const CardArea& a);
float settings_rail_height(const CardArea& a);

// The frame of any of the five pages.
void page_frame(MenuParams& p, Rect page, MenuRequest& request);

}  // namespace quorvane::menu
