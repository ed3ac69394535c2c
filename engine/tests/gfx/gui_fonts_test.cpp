/*
 * Checks custom GUI fonts from file to screen. A tiny font is built in memory with plain squares
 * for letters, so glyph sizes and lit pixels can be computed instead of compared with stored
 * pictures. The tests follow the order a font goes through: its file is read and checked, it is
 * installed in an atlas, the renderer uploads that atlas, and text is drawn. The last test asks
 * for the same through the plugin's resource, between two frames of a running app.
 */
#include "engine/gfx/gui_fonts.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/app.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/tests/gfx/headless_app.hpp"

namespace engine {
namespace {

// A tiny TrueType font made here: 'A' and 'B' are filled squares of `box`
// units on a 1000-unit em, advance 1000.
std::vector<std::uint8_t> block_font(int box = 800) {
  // TrueType numbers are stored high byte first. The masks also encode negative values in two's
  // complement: -800 is written as FC E0.
  auto u16 = [](std::vector<std::uint8_t>& v, int x) {
    v.push_back(std::uint8_t(x >> 8 & 0xFF));
    v.push_back(std::uint8_t(x & 0xFF));
  };
  auto u32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
    u16(v, int(x >> 16));
    u16(v, int(x & 0xFFFF));
  };
  // Fields left at zero in these two fixed-size tables keep their zero meaning; in head this
  // selects the short form of loca, whose offsets are halved.
  std::vector<std::uint8_t> head(54, 0), hhea(36, 0), maxp, hmtx, cmap, glyf, loca;
  head[18] = 1000 >> 8;  // units per em
  head[19] = 1000 & 0xFF;
  // Ascender 900 and descender -100 span 1000 units, the same as the em, so a font of size 50
  // draws an 800-unit box 40 pixels high.
  hhea[4] = 900 >> 8;  // ascender
  hhea[5] = 900 & 0xFF;
  hhea[6] = std::uint8_t(-100 >> 8 & 0xFF);  // descender −100
  hhea[7] = std::uint8_t(-100 & 0xFF);
  hhea[35] = 2;  // metrics of both glyphs
  // This short version of the table holds only the glyph count after the version number.
  u32(maxp, 0x00005000);
  u16(maxp, 2);
  for (int g = 0; g < 2; ++g) {
    // Advance width, then left side bearing.
    u16(hmtx, 1000);
    u16(hmtx, 0);
  }
  // Glyph 1: one contour, four on-curve points.
  u16(glyf, 1);
  // The glyph's bounding box: x and y minimum, then x and y maximum.
  for (int v : {0, 0, box, box}) u16(glyf, v);
  // Index of the contour's last point, followed by an instruction length of zero.
  u16(glyf, 3);
  u16(glyf, 0);
  // Only the on-curve bit is set, so each coordinate below takes a full 16-bit word.
  for (int i = 0; i < 4; ++i) glyf.push_back(0x01);
  // Each value is a step from the previous point; together with the y steps they visit (0, 0),
  // (box, 0), (box, box) and (0, box).
  for (int dx : {0, box, 0, -box}) u16(glyf, dx);
  for (int dy : {0, 0, box, 0}) u16(glyf, dy);
  // One entry more than there are glyphs, the last marking the end: 34 bytes of outline are stored
  // as 17.
  for (int v : {0, 0, int(glyf.size() / 2)}) u16(loca, v);  // glyph 0 is empty
  // 'A' and 'B' to glyph 1.
  u16(cmap, 0);
  u16(cmap, 1);
  u16(cmap, 3);
  u16(cmap, 1);
  // The subtable starts after the 4-byte header and one 8-byte record.
  u32(cmap, 12);
  // A format 4 map with one segment per letter, since a shared segment would send 'B' to glyph 2.
  // The delta is added to the character code: 65 + (1 - 65) = 1. The closing 0xFFFF segment is
  // required by the format.
  std::vector<int> sub = {4,      0,      0,      6,      4,     1,      2,      'A',    'B',
                          0xFFFF, 0,      'A',    'B',    0xFFFF, (1 - 'A') & 0xFFFF, (1 - 'B') & 0xFFFF, 1,
                          0,      0,      0};
  // Length in bytes: 20 words make 40.
  sub[1] = int(sub.size() * 2);
  for (int v : sub) u16(cmap, v);

  // Sorted by tag, as the table directory requires.
  std::vector<std::pair<const char*, std::vector<std::uint8_t>*>> tables = {
      {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
  std::vector<std::uint8_t> out;
  u32(out, 0x00010000);
  u16(out, int(tables.size()));
  // Search hints for seven tables: 16 × 4 = 64, log2 of 4 = 2, and 7 × 16 - 64 = 48. They must
  // change if a table is added.
  u16(out, 64);
  u16(out, 2);
  u16(out, 48);
  std::uint32_t offset = 12 + 16 * std::uint32_t(tables.size());
  for (auto& [tag, data] : tables) {
    out.insert(out.end(), tag, tag + 4);
    u32(out, 0);
    u32(out, offset);
    u32(out, std::uint32_t(data->size()));
    // Rounded up to a multiple of four, exactly as the loop below pads the data; otherwise the
    // offsets would point to the wrong bytes.
    offset += std::uint32_t((data->size() + 3) / 4 * 4);
  }
  for (auto& [tag, data] : tables) {
    out.insert(out.end(), data->begin(), data->end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

std::filesystem::path temp_file(const char* name) {
  // The process id keeps test runs going on at the same time from sharing a file.
  return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
}

TEST(GuiFontsTest, FontFilesAreReadOrRefusedWithAReason) {
  auto good = temp_file("blocs.ttf"), bad = temp_file("pas-une-police.ttf");
  auto font = block_font();
  // The temporary stream closes at the end of the statement, so the bytes are on file before they
  // are read back.
  std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
  std::ofstream(bad) << "<html>pas une police</html>";
  auto g = read_font_file(good);
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(*g, font);
  auto b = read_font_file(bad);
  ASSERT_FALSE(b);
  EXPECT_NE(b.error().find("fichier de police invalide"), std::string::npos);
  auto missing = read_font_file(temp_file("absente.ttf"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("police illisible"), std::string::npos);
  std::filesystem::remove(good);
  std::filesystem::remove(bad);

  // The directory needs 12 + 7 × 16 = 124 bytes.
  std::vector<std::uint8_t> truncated(font.begin(), font.begin() + 40);  // directory cut short
  EXPECT_FALSE(looks_like_font(truncated));
  EXPECT_TRUE(looks_like_font(font));
}

TEST(GuiFontsTest, InstallKeepsGoodFontsSkipsBrokenOnesAndMergesFallbacks) {
  ImFontAtlas atlas;
  auto font = block_font();
  // Raising the high byte of the first record's offset turns 124 into 0x7F00007C, while the file's
  // header stays valid.
  std::vector<std::uint8_t> broken = font;
  // A table directory that points outside the file.
  broken[12 + 8] = 0x7F;
  // The last field merges a font into the one before it. Here the two entries in between fail, so
  // the merge has to reach back to the first.
  std::vector<GuiFontSource> sources = {{"blocs", font, 30.0f, false},
                                        {"cassée", {1, 2, 3}, 20.0f, false},
                                        {"dérivée", broken, 20.0f, false},
                                        {"secours", font, 30.0f, true},
                                        {"grande", font, 60.0f, false}};
  GuiFontInstall done = install_gui_fonts(atlas, sources);
  // One result per source at the same index, null where it failed, so callers can match them by
  // position.
  ASSERT_EQ(done.fonts.size(), 5u);
  EXPECT_NE(done.fonts[0], nullptr);
  EXPECT_EQ(done.fonts[1], nullptr);
  EXPECT_EQ(done.fonts[2], nullptr);
  EXPECT_EQ(done.fonts[3], done.fonts[0]) << "fusionnée dans la précédente";
  ASSERT_NE(done.fonts[4], nullptr);
  EXPECT_EQ(done.errors.size(), 2u);
  // Five sources, less two failures and one merged.
  EXPECT_EQ(atlas.Fonts.Size, 2);
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_FLOAT_EQ(done.fonts[4]->FontSize, 60.0f);
  const ImFontGlyph* a = done.fonts[4]->FindGlyphNoFallback('A');
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Visible);
  // 800 / 1000 × 60 = 48 pixels wide, with an advance of 60.
  EXPECT_NEAR(a->X1 - a->X0, 48.0f, 2.0f);
  EXPECT_NEAR(a->AdvanceX, 60.0f, 1.0f);

  // Nothing usable: the toolkit's own font, so the GUI still has text.
  GuiFontInstall none = install_gui_fonts(atlas, std::vector<GuiFontSource>{{"vide", {}, 18.0f, false}});
  EXPECT_EQ(none.fonts[0], nullptr);
  EXPECT_EQ(atlas.Fonts.Size, 1);
  EXPECT_TRUE(atlas.IsBuilt());
}

// Big bright square glyphs show in the frame only once the new atlas is
// uploaded; loading again (another size) replaces it.
TEST(GuiFontsTest, FontsLoadedAfterStartUpDrawInTheFrame) {
  RendererConfig c;
  c.width = 320;
  c.height = 200;
  auto r = Renderer::create(c);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  FrameInput frame;
  frame.sky.enabled = false;
  frame.clear.color = {0, 0, 0, 1};
  frame.capture = true;
  int dumps = 0;
  auto draw_text = [&] {
    for (int i = 0; i < 2; ++i) {
      gui_new_frame_headless({320, 200}, 1.0f / 60.0f, nullptr, false);
      ImGui::GetForegroundDrawList()->AddText(ImVec2(20, 20), IM_COL32(255, 255, 255, 255), "AB");
      ImGui::Render();
      // The draw data belongs to the GUI and lasts only until its next frame begins, so it is
      // rendered inside the loop.
      frame.gui = ImGui::GetDrawData();
      EXPECT_TRUE(r->render(frame));
    }
    RgbaImage im = r->read_pixels();
    if (const char* dump = std::getenv("ENGINE_GFX_DUMP"))
      (void)write_png(std::filesystem::path(dump) / ("fonts_" + std::to_string(++dumps) + ".png"), im);
    int white = 0;
    for (std::uint32_t y = 0; y < 200; ++y)
      for (std::uint32_t x = 0; x < 320; ++x)
        if (im.at(x, y)[0] > 240 && im.at(x, y)[1] > 240) ++white;
    return white;
  };
  int with_default = draw_text();
  EXPECT_LT(with_default, 200) << "police de départ, petite";

  auto font = block_font();
  for (float size : {50.0f, 100.0f}) {
    GuiFontInstall done = install_gui_fonts(*ImGui::GetIO().Fonts, std::vector<GuiFontSource>{{"blocs", font, size}});
    ASSERT_TRUE(done.errors.empty()) << done.errors[0];
    // Installing only changes the atlas in memory; the renderer needs this call before it draws
    // with the new glyphs.
    ASSERT_TRUE(r->rebuild_gui_fonts());
    int white = draw_text();
    // Two squares of 0.8 × size (the em is the size in pixels).
    float side = 0.8f * size;
    // At size 50 two squares of 40 pixels cover 3200, and the bounds are about 2560 and 3528. The
    // ranges for 50 and 100 do not overlap, so a stale atlas fails the second round.
    EXPECT_GT(white, int(2 * side * side * 0.8f)) << size;
    EXPECT_LT(white, int(2 * (side + 2) * (side + 2))) << size;
  }
  // The renderer must refuse a context other than the one it was set up with.
  ImGuiContext* stranger = ImGui::CreateContext();
  EXPECT_FALSE(r->rebuild_gui_fonts(stranger));
  ImGui::DestroyContext(stranger);
}

TEST(GuiFontsTest, PluginInstallsRequestedFontsBeforeTheNextFrame) {
  App app;
  if (auto missing = testing::add_headless_render(app)) GTEST_SKIP() << "pas de Vulkan : " << *missing;
  // One frame runs first, so the request below reaches an app that is already drawing.
  EXPECT_FALSE(app.run_frames(1).has_value());
  auto& fonts = app.world().resource_mut<GuiFonts>();
  fonts.fonts = {{"outfit", block_font(), 24.0f}, {"absente", {}, 24.0f}};
  // Setting the list alone is not the request; this flag is, and it is cleared once the fonts are
  // handled.
  fonts.pending = true;
  EXPECT_FALSE(app.run_frames(1).has_value());
  const auto& done = app.world().resource<GuiFonts>();
  EXPECT_FALSE(done.pending);
  ASSERT_NE(done.find("outfit"), nullptr);
  // A font that failed and a name never requested look the same to find; only errors tells them
  // apart.
  EXPECT_EQ(done.find("absente"), nullptr);
  EXPECT_EQ(done.find("inconnue"), nullptr);
  EXPECT_EQ(done.errors.size(), 1u);
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], done.find("outfit"));
}

}  // namespace
}  // namespace engine
