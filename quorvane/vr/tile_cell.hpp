// One data tile of the headset panel: the tile's label over its value.
#pragma once

#include <string>

#include "quorvane/settings/settings.hpp"

namespace quorvane::vr::panel {

// The tile's label (the HUD's caption table) at size 15 in grey, then the
// value at size 28, strong.
void tile_cell(HudTile tile, const std::string& value);

}  // namespace quorvane::vr::panel
