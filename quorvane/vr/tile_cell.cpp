/*
 * Draws one captioned value, sharing the sized-text helper for both lines.
 */
#include "quorvane/vr/tile_cell.hpp"

#include <imgui.h>

#include "quorvane/ui/tiles.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::vr::panel {

void tile_cell(HudTile tile, const std::string& value) {
  ui::sized_text(ui::tile_caption(tile), 15.0f, ui::Rgba{170, 170, 170, 255});
  strong_text(value, 28.0f);
}

void strong_text(std::string_view text, float size) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // With fewer than two fonts loaded, null skips both push and pop, keeping ImGui's font stack
  // balanced.
  ImFont* bold = atlas && atlas->Fonts.Size > 1 ? atlas->Fonts[1] : nullptr;
  if (bold) ImGui::PushFont(bold);
  ui::sized_text(text, size);
  if (bold) ImGui::PopFont();
}

}  // namespace quorvane::vr::panel
