/*
 * Checks that raw RGBA bytes and separately drawn GUI canvases end up as the right pixels, by
 * drawing off screen, reading the image back and counting pixels. A GUI frame goes through the
 * same steps each time: start it headless, issue ImGui calls, call Render, then hand the draw data
 * to the renderer while it is still current. ImGui calls act on the current context, so drawing
 * for a canvas happens inside a scope that makes the canvas's context current and then gives the
 * main one back. Tests skip when the first renderer can't be created.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/gfx/gui.hpp"
#include "engine/gfx/render.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

std::expected<Renderer, std::string> small_renderer(std::uint32_t w, std::uint32_t h) {
  RendererConfig c;
  c.width = w;
  c.height = h;
  return Renderer::create(c);
}

// With the sky off and a black clear, a non-zero pixel can only come from what the test itself
// drew.
FrameInput black_frame() {
  FrameInput frame;
  frame.sky.enabled = false;
  frame.clear.color = {0, 0, 0, 1};
  frame.capture = true;
  return frame;
}

// The rectangle is half open: x1 and y1 are left out, so a full match counts exactly (x1 - x0) *
// (y1 - y0).
int count_pixels(const RgbaImage& img, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 auto&& pred) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (pred(img.at(x, y))) ++n;
  return n;
}

// A 4×4 texture: left half red, right half blue (display values).
std::vector<std::uint8_t> red_blue_bytes() {
  std::vector<std::uint8_t> b;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      std::array<std::uint8_t, 4> p = x < 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                            : std::array<std::uint8_t, 4>{0, 0, 255, 255};
      b.insert(b.end(), p.begin(), p.end());
    }
  return b;
}

TEST(GuiTextureTest, ImageFromRgbaBytesIsDrawnNextToText) {
  auto r = small_renderer(160, 120);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  auto bytes = red_blue_bytes();
  auto tex = r->gui_texture_from_rgba(4, 4, bytes);
  ASSERT_TRUE(tex) << tex.error();
  EXPECT_NE(tex->id, nullptr);
  EXPECT_EQ(tex->width, 4u);

  FrameInput frame = black_frame();
  gui_new_frame_headless({160, 120}, 1.0f / 60.0f, nullptr, false);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddImage(tex->id, ImVec2(16, 16), ImVec2(80, 80));
  // Text after the image: the font atlas must be bound again.
  list->AddText(ImVec2(16, 90), IM_COL32_WHITE, "Aperçu du parcours");
  ImGui::Render();
  frame.gui = ImGui::GetDrawData();
  ASSERT_TRUE(r->render(frame));
  RgbaImage shown = r->read_pixels();

  auto red = [](const std::uint8_t* p) { return p[0] > 240 && p[1] < 15 && p[2] < 15; };
  auto blue = [](const std::uint8_t* p) { return p[2] > 240 && p[0] < 15 && p[1] < 15; };
  // Inner parts of each half, away from the filtered seams (the sampler
  // repeats, so the outer edges blend too).
  EXPECT_EQ(count_pixels(shown, 24, 24, 40, 72, red), 16 * 48);
  // The 4 texels span 64 pixels, 16 each, so their centres lie at x = 24, 40, 56 and 72. From 56
  // to 72 the filter mixes two blue texels; between 40 and 56 it would mix blue with red.
  EXPECT_EQ(count_pixels(shown, 56, 24, 72, 72, blue), 16 * 48);
  auto white = [](const std::uint8_t* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; };
  EXPECT_GT(count_pixels(shown, 16, 88, 160, 106, white), 30);
  EXPECT_EQ(count_pixels(shown, 100, 16, 160, 80, [](const std::uint8_t* p) { return p[0] | p[1] | p[2]; }), 0);

  // Freeing clears the id in the handle it is given, so a copy taken beforehand is needed to try
  // freeing the same texture twice.
  GuiTexture copy = *tex;
  r->free_gui_texture(*tex);
  EXPECT_EQ(tex->id, nullptr);
  r->free_gui_texture(copy);  // already freed: ignored
  // A frame without the texture still draws.
  gui_new_frame_headless({160, 120}, 1.0f / 60.0f, nullptr, false);
  ImGui::Render();
  frame.gui = ImGui::GetDrawData();
  EXPECT_TRUE(r->render(frame));
}

TEST(GuiTextureTest, BadSizesAreRefused) {
  auto r = small_renderer(64, 64);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  std::vector<std::uint8_t> bytes(4 * 4 * 4, 255);
  struct Case {
    std::uint32_t w, h;
    std::size_t n;
  };
  // The byte count must match exactly: 4×4 needs 64, so 63 fails, and 3×4 needs 48, so 64 fails
  // too. A zero side comes with zero bytes, which agrees with its area, so the size itself has to
  // be refused. No n may exceed the 64 bytes held, as first() requires.
  for (Case c : {Case{0, 4, 0}, Case{4, 0, 0}, Case{4, 4, 63}, Case{4, 4, 0}, Case{3, 4, 64}, Case{1u << 20, 1, 64}}) {
    auto t = r->gui_texture_from_rgba(c.w, c.h, std::span(bytes).first(c.n));
    EXPECT_FALSE(t) << c.w << "×" << c.h << " " << c.n;
  }
  EXPECT_FALSE(r->add_gui_canvas(0, 16));

  // The bytes are valid for 4×4 here, so the refusal can only come from the GUI being switched
  // off.
  RendererConfig c;
  c.width = c.height = 32;
  c.gui = false;
  auto bare = Renderer::create(c);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->gui_texture_from_rgba(4, 4, bytes).error(), "interface graphique non initialisée");
}

// Builds one frame of a settings panel in the canvas's own context.
ImDrawData* panel_frame(const GuiCanvas& canvas) {
  // Runs in whichever context is current, so the caller must have made the canvas's own current
  // first.
  gui_new_frame_headless({float(canvas.width), float(canvas.height)}, 1.0f / 60.0f, nullptr, false);
  ImGui::SetNextWindowPos(ImVec2(4, 4));
  ImGui::SetNextWindowSize(ImVec2(120, 56));
  ImGui::Begin("Panneau");
  ImGui::Text("Vent : 3 m/s");
  ImGui::Button("Frapper", ImVec2(100, 20));
  ImGui::End();
  ImGui::Render();
  // The draw data belongs to the context and lasts only until its next new frame.
  return ImGui::GetDrawData();
}

TEST(GuiCanvasTest, SecondContextDrawsIntoItsImage) {
  auto r = small_renderer(64, 64);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  ImGuiContext* main_context = ImGui::GetCurrentContext();
  auto canvas = r->add_gui_canvas(192, 96);
  ASSERT_TRUE(canvas) << canvas.error();
  EXPECT_EQ(ImGui::GetCurrentContext(), main_context);
  ASSERT_NE(canvas->context, main_context);

  const glm::vec4 clear{0.0f, 0.0f, 0.0f, 1.0f};
  // Null draw data leaves just the clear, which gives the black reference.
  ASSERT_TRUE(r->draw_gui_canvas(*canvas, nullptr, clear, true));
  RgbaImage bare = r->read_gui_canvas(*canvas);
  ASSERT_EQ(bare.width, 192u);
  EXPECT_EQ(count_pixels(bare, 0, 0, 192, 96, [](const std::uint8_t* p) { return p[0] | p[1] | p[2]; }), 0);

  {
    GuiContextScope scope(canvas->context);
    ImDrawData* data = nullptr;
    for (int i = 0; i < 2; ++i) data = panel_frame(*canvas);  // windows are sized on the first frame
    ASSERT_TRUE(r->draw_gui_canvas(*canvas, data, clear, true));
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), main_context);
  RgbaImage shown = r->read_gui_canvas(*canvas);
  auto lit = [](const std::uint8_t* p) { return (p[0] | p[1] | p[2]) != 0; };
  // The window covers 4 to 124 by 4 to 60; two pixels in from its edges leave 116 × 52, of which
  // over half must be lit.
  EXPECT_GT(count_pixels(shown, 6, 6, 122, 58, lit), 116 * 52 / 2);
  EXPECT_EQ(count_pixels(shown, 130, 0, 192, 96, lit), 0);
  auto blue = [](const std::uint8_t* p) { return p[2] > p[0] + 40 && p[2] > 80; };
  // The button has 100 × 20 = 2000 pixels; asking for more than 960 leaves room for its label and
  // edges.
  EXPECT_GT(count_pixels(shown, 6, 30, 122, 60, blue), 80 * 12);

  // The main context still draws into the frame as before.
  FrameInput frame = black_frame();
  gui_new_frame_headless({64, 64}, 1.0f / 60.0f, nullptr, false);
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(32, 64), IM_COL32(0, 255, 0, 255));
  ImGui::Render();
  frame.gui = ImGui::GetDrawData();
  ASSERT_TRUE(r->render(frame));
  EXPECT_EQ(count_pixels(r->read_pixels(), 0, 0, 32, 64, [](const std::uint8_t* p) { return p[1] == 255; }), 32 * 64);

  GuiCanvas stranger = *canvas;
  // Only the id differs from the real canvas, so the lookup by id is what must fail.
  stranger.id = 7;
  EXPECT_FALSE(r->draw_gui_canvas(stranger, nullptr, clear));
}

TEST(GuiCanvasTest, CanvasImageIsAMaterialTexture) {
  auto r = small_renderer(96, 96);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  auto canvas = r->add_gui_canvas(64, 64);
  ASSERT_TRUE(canvas) << canvas.error();
  Material m;
  // The frame holds no lights, so an unlit material is what lets the canvas colour show.
  m.standard.unlit = true;
  m.standard.base_color_texture = Texture{canvas->image, {}};
  auto mat = r->add_material(m);
  ASSERT_TRUE(mat) << mat.error();
  FrameInput frame = black_frame();
  frame.items.push_back({r->add_mesh(mesh_plane(4.0f, 4.0f)), *mat, glm::mat4(1.0f)});
  CameraView cam;
  cam.world = Transform::looking_at({0, 3, 0.5f}, {0, 0, 0}).matrix();
  frame.cameras.push_back(cam);

  // Redraws the canvas, then the scene, without touching the material: the second colour shows
  // that it samples the canvas's present contents. EXPECT is used since ASSERT can't return from a
  // lambda that yields a value.
  auto centre_of = [&](glm::vec4 clear) {
    EXPECT_TRUE(r->draw_gui_canvas(*canvas, nullptr, clear));
    EXPECT_TRUE(r->render(frame));
    RgbaImage img = r->read_pixels();
    const std::uint8_t* p = img.at(48, 48);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto red = centre_of({1, 0, 0, 1});
  EXPECT_GT(red[0], red[1] + 100);
  EXPECT_GT(red[0], red[2] + 100);
  auto green = centre_of({0, 1, 0, 1});
  EXPECT_GT(green[1], green[0] + 100);
  EXPECT_GT(green[1], green[2] + 100);
}

}  // namespace
}  // namespace engine
