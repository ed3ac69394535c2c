// The GUI's text font when the asset folder brings none of the theme's
// fonts: the system's DejaVu Sans, which has every glyph our French texts use
// (accents, "—", "•", "’"); the toolkit's built-in font lacks several.
#pragma once

#include <filesystem>
#include <optional>

#include "engine/gfx/gui_fonts.hpp"
#include "engine/system.hpp"

namespace quorvane::ui {

inline constexpr const char* system_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Start-up system: asks the renderer to install the fallback font when the
// GUI is present and the asset folder has no fonts folder.
void install_fallback_font(engine::OptResMut<engine::GuiFonts> fonts);

}  // namespace quorvane::ui
