// One data tile of the headset panel: the tile's label over its value.
#pragma once

#include <string>
#include <string_view>

#include "quorvane/settings/settings.hpp"

namespace quorvane::vr::panel {

// The tile's label (the HUD's caption table) at size 15 in grey, then the
// value at size 28, strong, in the current text colour.
void tile_cell(HudTile tile, const std::string& value);

// Text in the context's second font (bold) when it has one, at `size`.
void strong_text(std::string_view text, float size);

}  // namespace quorvane::vr::panel
