#pragma once
// Fonts of the GUI toolkit loaded after start-up: font files read and
// checked, installed in a context's font atlas, and the `GuiFonts`
// resource through which the game asks for them. The atlas texture is
// uploaded again by `Renderer::rebuild_gui_fonts` (the render plugin does
// both between two frames).

#include <imgui.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct GuiFontSource {
  std::string name;
  std::vector<std::uint8_t> bytes;  // a TrueType or OpenType file
  float size_pixels = 18.0f;
  // Adds the glyphs to the font before it (a fallback for the glyphs that
  // font lacks) instead of making a font of its own.
  bool merge = false;
  // Zero-terminated pairs of first and last code point to bake; empty:
  // `gui_glyph_ranges()`.
  std::vector<ImWchar> glyph_ranges;
};

// The file's bytes; a French error when it cannot be read or is no font.
std::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::filesystem::path& path);

// True when `bytes` start like a TrueType/OpenType font or collection with
// a table directory that fits.
bool looks_like_font(std::span<const std::uint8_t> bytes);

// Glyphs installed: Latin with its French letters (œ, Œ, Ÿ), general
// punctuation (’ … – —) and the euro sign.
const ImWchar* gui_glyph_ranges();

struct GuiFontInstall {
  std::vector<ImFont*> fonts;  // one per source: its font (merged ones: the font they joined), null if it failed
  std::vector<std::string> errors;  // French, one per failed source
};

// Replaces the fonts of `atlas` (not between a frame's start and its
// rendering) with `sources` in order and builds it; the first font that
// loads becomes the default one. A source that is no usable font is left
// out with an error; when none loads, the toolkit's own font is installed.
// A locked atlas (inside a frame) is left as it is, with an error. Resets
// the current context's chosen default font when `atlas` is its own.
GuiFontInstall install_gui_fonts(ImFontAtlas& atlas, std::span<const GuiFontSource> sources);

// The atlas's font installed from the source named `name` (merged sources
// name nothing of their own); null when there is none.
ImFont* find_gui_font(const ImFontAtlas& atlas, std::string_view name);

// Resource: fonts for the main GUI context. Fill `fonts` and set
// `pending`: before the next GUI frame starts the render plugin installs
// them, uploads the new atlas and clears `pending`; `installed` and
// `errors` then tell the outcome.
struct GuiFonts {
  std::vector<GuiFontSource> fonts;
  bool pending = false;
  std::vector<ImFont*> installed;  // parallel to `fonts`
  std::vector<std::string> errors;
  // The font installed for the source of that name (null: none).
  ImFont* find(std::string_view name) const;
};

}  // namespace engine
