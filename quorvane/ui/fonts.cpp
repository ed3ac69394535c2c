/*
 * Queues one system font as the GUI's whole font list, and changes nothing when the GUI fonts
 * resource is absent, a fonts folder exists or reading fails.
 */
#include "quorvane/ui/fonts.hpp"

#include "quorvane/files/assets_root.hpp"
#include "quorvane/ui/glyphs.hpp"

namespace quorvane::ui {

void install_fallback_font(engine::OptResMut<engine::GuiFonts> fonts) {
  if (!fonts || files::find_fonts_folder(files::asset_candidates())) return;
  auto bytes = engine::read_font_file(system_font_path);
  if (!bytes) return;  // the toolkit's own font stays
  fonts->fonts = {engine::GuiFontSource{"texte", std::move(*bytes), 16.0f, false, toolkit_glyph_ranges()}};
  fonts->pending = true;
}

}  // namespace quorvane::ui
