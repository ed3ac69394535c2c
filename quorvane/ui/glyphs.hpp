// The code points the GUI fonts bake: every character that a text of the
// menus or the HUD uses (French letters, « » · … – — ’, ← ↑ → ↓, the minus
// sign −, ° × ÷ ± ≤ ≥ and the euro sign), so that each draws as itself and
// never as the toolkit's "?". A test reads every text of the game against
// this list: a new character in a text needs a new range here.
#pragma once

#include <span>
#include <vector>

#include <imgui.h>

namespace quorvane::ui {

struct GlyphRange {
  char32_t first;
  char32_t last;
};

std::span<const GlyphRange> text_glyph_ranges();

// The ranges in the toolkit's form: pairs, zero-terminated.
std::vector<ImWchar> toolkit_glyph_ranges();

bool glyph_covered(char32_t code_point);

}  // namespace quorvane::ui
