// The library as drawn: the grid of course cards of the course step, and
// the course-folders card of the add-course page.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "quorvane/menu/library.hpp"
#include "quorvane/menu/state.hpp"

namespace quorvane::menu {
struct MenuParams;
}

namespace quorvane::menu::library {

// The cards of the shown entries in the current layout area; a click
// selects, a double click also opens the players step. `scroll` brings the
// selected card into view.
void course_cards(MenuParams& p, const std::vector<std::size_t>& shown, const CardLayout& layout, bool scroll,
                  MenuRequest& request);

// The broken folders shown under the search needle (trimmed, lower-cased):
// those whose folder name holds it, all when it is empty.
std::vector<std::size_t> shown_broken(const Library& library, std::string_view needle);

// The folders searched for courses, the field to add one, and a rescan.
void folders_card(MenuParams& p, MenuRequest& request);

}  // namespace quorvane::menu::library
