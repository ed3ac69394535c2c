// Drawing of the HUD's data views with the GUI toolkit: the tile widget and
// the shot panel, the scorecard window and the minimap window. Each draws
// into the current GUI context between its NewFrame and Render and reports
// what the player clicked; the caller applies it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "quorvane/ui/scorecard.hpp"
#include "quorvane/ui/tiles.hpp"

namespace quorvane::ui {

// One tile: the caption in small text over the value in larger strong text.
void tile_widget(const Tile& tile);

// The bottom panel "shot": the tiles in one wrapping row, then the label of
// the shot's source.
// Returns the panel's top edge (screen points).
float shot_panel(std::span<const Tile> tiles, const std::string& source);

// The scorecard window; true when "Retour au menu" was clicked.
bool scorecard_window(const ScorecardView& view);

// The height of the scorecard's table `width` points wide in the current
// window's font: its rows, and a scroll bar when its columns are wider.
float scorecard_table_height(const std::vector<std::vector<GridCell>>& grid, float width);

}  // namespace quorvane::ui
