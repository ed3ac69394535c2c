#include "quorvane/vr/tile_cell.hpp"

#include "quorvane/ui/tiles.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::vr::panel {

void tile_cell(HudTile tile, const std::string& value) {
  ui::sized_text(ui::tile_caption(tile), 15.0f, ui::Rgba{170, 170, 170, 255});
  ui::sized_text(value, 28.0f, ui::Rgba{255, 255, 255, 255});
}

}  // namespace quorvane::vr::panel
