#include "quorvane/ui/glyphs.hpp"

#include <algorithm>

namespace quorvane::ui {

namespace {

constexpr GlyphRange ranges[] = {
    {0x0020, 0x00FF},  // Basic Latin and Latin-1: accents, « » · ° × ÷ ± ² ³
    {0x0100, 0x017F},  // Latin Extended-A: œ Œ
    {0x0178, 0x0178},  // Ÿ
    {0x0300, 0x036F},  // combining accents of decomposed names
    {0x03B8, 0x03C6},  // θ … φ of the physics read-outs
    {0x2000, 0x206F},  // general punctuation: ’ … – — • and the thin spaces
    {0x20AC, 0x20AC},  // €
    {0x2190, 0x2193},  // ← ↑ → ↓ of the key hints
    {0x2212, 0x2212},  // − of signed values
    {0x2260, 0x2265},  // ≠ ≤ ≥
    {0x2308, 0x230B},  // ⌈ ⌉ ⌊ ⌋
    {0xFFFD, 0xFFFD},  // the replacement character of lossy names
};

}  // namespace

std::span<const GlyphRange> text_glyph_ranges() { return ranges; }

std::vector<ImWchar> toolkit_glyph_ranges() {
  std::vector<ImWchar> out;
  for (const GlyphRange& r : ranges) {
    out.push_back(static_cast<ImWchar>(r.first));
    out.push_back(static_cast<ImWchar>(r.last));
  }
  out.push_back(0);
  return out;
}

bool glyph_covered(char32_t c) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [c](const GlyphRange& r) { return c >= r.first && c <= r.last; });
}

}  // namespace quorvane::ui
