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

#include "quorvane/minimap/minimap.hpp"
#include "quorvane/ui/scorecard.hpp"
#include "quorvane/ui/tiles.hpp"

namespace quorvane::ui {

// One tile: the caption in small text over the value in larger strong text.
void tile_widget(const Tile& tile);

// The bottom panel "shot": the tiles in one wrapping row, then the label of
// the shot's source.
void shot_panel(std::span<const Tile> tiles, const std::string& source);

// The scorecard window; true when "Retour au menu" was clicked.
bool scorecard_window(const ScorecardView& view);

// The colour of a minimap shape as the toolkit's packed colour.
ImU32 shape_colour(const minimap::Rgba8& c);

// The minimap window "Carte", anchored top-right at (−10, 84): the picture
// (`texture`, may be null: a plain frame stands in), the shapes painted over
// it and the lines under it. Returns the clicked picture pixel (column,
// row) when the picture was clicked with the primary button.
std::optional<std::array<double, 2>> minimap_window(ImTextureID texture, std::span<const minimap::Shape> shapes,
                                                    std::span<const std::string> lines);

}  // namespace quorvane::ui
