// The frames of the practice, online, history, add-course and settings
// pages: the page header, the launch-monitor pill on some of them, and the
// cards whose content the page's own module draws (registered in
// `PageContents`). Only the card geometry lives here.
#pragma once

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
