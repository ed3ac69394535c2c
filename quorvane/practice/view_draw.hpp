// Drawing pieces shared by the practice windows: a line of text in a size,
// colour and weight, a table of cell rows, a button with its hover text.
#pragma once

#include <optional>
#include <string_view>

#include <imgui.h>

#include "quorvane/practice/view_cells.hpp"

namespace quorvane::practice::view {

ImU32 colour_u32(Rgb c, std::uint8_t alpha = 255);

void line(std::string_view text, const LineStyle& style = {});
inline void line(const TextLine& l) { line(l.text, l.style); }

// One cell's text at the cursor (no wrapping).
void cell_text(const Cell& cell);

// The rows as a table `id` (as many columns as the widest row); strong
// cells in bold white, small cells smaller. `width` above 0: the table's
// width (else the room left in the window).
void grid(const char* id, const Rows& rows, bool striped = true, float width = 0.0f);

// The size the rows take as a table.
ImVec2 grid_size(const Rows& rows);
// The table in a vertical scroll area `area_id` at most `max_height` high,
// as wide as the table; at most `max_width` wide when given (then it also
// scrolls sideways).
void scroll_grid(const char* area_id, const char* id, const Rows& rows, float max_height, float max_width = 0.0f);

// A button; its hover text when given. True when clicked.
bool button(const char* label, const char* tooltip = nullptr, float size = 0.0f);

// A drag value on a distance kept in metres, shown in whole yards or
// metres within [lo, hi] display units; a change stores the whole value
// shown. True when changed.
bool distance_editor(const char* id, double& metres, bool yards, int lo, int hi);

}  // namespace quorvane::practice::view
