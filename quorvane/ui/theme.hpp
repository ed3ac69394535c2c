// The shared GUI look of the menus and the in-round HUD: a dark green style
// written over the toolkit's dark style, with a few sizes and colours that
// differ between the two.
#pragma once

#include <cstdint>

#include <imgui.h>

namespace quorvane::ui {

enum class ThemeKind : std::uint8_t { Menu = 0, Hud = 1 };

// Base text size in points: 18 for the menus, 15 for the HUD.
float base_text_size(ThemeKind kind);

// Toolkit colour of premultiplied 8-bit RGBA (the way the style tables are
// written) as a straight-alpha float colour.
ImVec4 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Writes the style of `kind` into the current GUI context (colours over
// the toolkit's dark style, corner radii, spacings). Cheap enough to call
// every frame.
void apply_theme(ThemeKind kind);

}  // namespace quorvane::ui
