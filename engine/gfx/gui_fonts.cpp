#include "engine/gfx/gui_fonts.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The toolkit keeps a copy it frees itself.
// The font carries the source's name, so that code drawing with the atlas
// can find it (`find_gui_font`).
ImFont* add_font(ImFontAtlas& atlas, std::string_view name, std::span<const std::uint8_t> bytes, float size,
                 bool merge, const ImWchar* ranges) {
  void* copy = IM_ALLOC(bytes.size());
  std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(copy));
  ImFontConfig cfg;
  cfg.MergeMode = merge;
  cfg.FontDataOwnedByAtlas = true;
  const std::size_t n = std::min(name.size(), sizeof(cfg.Name) - 1);
  std::copy_n(name.data(), n, cfg.Name);
  cfg.Name[n] = 0;
  return atlas.AddFontFromMemoryTTF(copy, int(bytes.size()), size, &cfg, ranges ? ranges : gui_glyph_ranges());
}

}  // namespace

bool looks_like_font(std::span<const std::uint8_t> b) {
  if (b.size() < 12) return false;
  std::size_t start = 0;
  if (be32(b, 0) == 0x74746366u) {  // 'ttcf': a collection, its first font used
    if (b.size() < 16 || be32(b, 8) == 0) return false;
    start = be32(b, 12);
    if (start > b.size() || b.size() - start < 12) return false;
  }
  std::uint32_t tag = be32(b, start);
  if (tag != 0x00010000u && tag != 0x74727565u && tag != 0x4F54544Fu) return false;  // 1.0, 'true', 'OTTO'
  std::size_t tables = std::size_t(b[start + 4]) << 8 | b[start + 5];
  if (tables == 0 || start + 12 + tables * 16 > b.size()) return false;
  // Every table inside the file, and the ones the toolkit reads present
  // (the font reader trusts them).
  int needed = 0;
  for (std::size_t i = 0; i < tables; ++i) {
    std::size_t e = start + 12 + i * 16;
    std::uint64_t off = be32(b, e + 8), len = be32(b, e + 12);
    if (off + len > b.size()) return false;
    std::uint32_t t = be32(b, e);
    for (std::uint32_t want : {0x636D6170u, 0x68656164u, 0x68686561u, 0x686D7478u})  // cmap head hhea hmtx
      if (t == want) ++needed;
    if (t == 0x68656164u && len < 54) return false;
    if (t == 0x68686561u && len < 36) return false;
  }
  return needed == 4;
}

std::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("police illisible : " + path.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected("police illisible : " + path.string());
  if (!looks_like_font(bytes)) return std::unexpected("fichier de police invalide : " + path.string());
  return bytes;
}

const ImWchar* gui_glyph_ranges() {
  static const ImWchar ranges[] = {0x0020, 0x017F, 0x0178, 0x0178, 0x2000, 0x206F, 0x20AC, 0x20AC, 0};
  return ranges;
}

GuiFontInstall install_gui_fonts(ImFontAtlas& atlas, std::span<const GuiFontSource> sources) {
  GuiFontInstall out;
  if (atlas.Locked) {
    out.fonts.assign(sources.size(), nullptr);
    out.errors.push_back("polices de l'interface changées pendant une image");
    return out;
  }
  // The context's default font is one of the fonts about to go.
  if (ImGui::GetCurrentContext() && ImGui::GetIO().Fonts == &atlas) ImGui::GetIO().FontDefault = nullptr;
  atlas.Clear();
  ImFont* previous = nullptr;
  for (const GuiFontSource& s : sources) {
    ImFont* font = nullptr;
    if (!looks_like_font(s.bytes)) {
      out.errors.push_back("police « " + s.name + " » invalide");
    } else if (!(s.size_pixels > 0.0f && s.size_pixels <= 512.0f)) {
      out.errors.push_back("police « " + s.name + " » : taille invalide");
    } else {
      // Tried alone first: a font the toolkit cannot read would spoil the
      // whole atlas.
      // The ranges must outlive the atlas's build: the source keeps them.
      const ImWchar* ranges = s.glyph_ranges.size() >= 3 && s.glyph_ranges.back() == 0 ? s.glyph_ranges.data() : nullptr;
      ImFontAtlas probe;
      add_font(probe, s.name, s.bytes, s.size_pixels, false, ranges);
      if (!probe.Build()) {
        out.errors.push_back("police « " + s.name + " » illisible");
      } else {
        bool merge = s.merge && previous;
        font = add_font(atlas, s.name, s.bytes, s.size_pixels, merge, ranges);
        if (merge) font = previous;
        previous = font;
      }
    }
    out.fonts.push_back(font);
  }
  if (atlas.Fonts.empty()) atlas.AddFontDefault();
  if (!atlas.Build()) out.errors.push_back("atlas des polices impossible à construire");
  return out;
}

ImFont* find_gui_font(const ImFontAtlas& atlas, std::string_view name) {
  for (ImFont* font : atlas.Fonts) {
    if (font && font->ConfigData && name == std::string_view(font->ConfigData->Name)) return font;
  }
  return nullptr;
}

ImFont* GuiFonts::find(std::string_view name) const {
  for (std::size_t i = 0; i < fonts.size() && i < installed.size(); ++i)
    if (fonts[i].name == name) return installed[i];
  return nullptr;
}

}  // namespace engine
