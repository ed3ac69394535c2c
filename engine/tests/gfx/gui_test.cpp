#include "engine/gfx/gui.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/render.hpp"

namespace engine {
namespace {

TEST(GuiTest, WindowWithTextAndButtonShowsInTheFrame) {
  RendererConfig c;
  c.width = 320;
  c.height = 200;
  auto r = Renderer::create(c);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  FrameInput frame;
  frame.sky.enabled = false;
  frame.clear.color = {0, 0, 0, 1};
  frame.capture = true;
  ASSERT_TRUE(r->render(frame));
  RgbaImage bare = r->read_pixels();

  // Two frames: ImGui sizes windows on the first.
  bool clicked = false;
  for (int i = 0; i < 2; ++i) {
    gui_new_frame_headless({320, 200}, 1.0f / 60.0f, nullptr, false);
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(200, 120));
    ImGui::Begin("Réglages");
    ImGui::Text("Bonjour, golfeur");
    clicked |= ImGui::Button("Valider", ImVec2(120, 40));
    ImGui::End();
    ImGui::Render();
    frame.gui = ImGui::GetDrawData();
    ASSERT_TRUE(r->render(frame));
  }
  EXPECT_FALSE(clicked);
  RgbaImage shown = r->read_pixels();

  // Inside the window the frame changed; far outside it did not.
  auto differs = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    int n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x)
        if (std::memcmp(bare.at(x, y), shown.at(x, y), 3) != 0) ++n;
    return n;
  };
  EXPECT_GT(differs(22, 22, 218, 138), 196 * 116 / 2);
  EXPECT_EQ(differs(240, 150, 320, 200), 0);
  // The button: ImGui's blue, somewhere in the lower half of the window.
  int blue = 0;
  for (std::uint32_t y = 60; y < 138; ++y)
    for (std::uint32_t x = 22; x < 218; ++x) {
      const std::uint8_t* p = shown.at(x, y);
      if (p[2] > p[0] + 40 && p[2] > 80) ++blue;
    }
  EXPECT_GT(blue, 120 * 30);
  // Text: bright pixels near the top of the window.
  int bright = 0;
  for (std::uint32_t y = 40; y < 60; ++y)
    for (std::uint32_t x = 22; x < 218; ++x)
      if (shown.at(x, y)[0] > 180 && shown.at(x, y)[1] > 180) ++bright;
  EXPECT_GT(bright, 40);
}

TEST(GuiTest, AnimatedBooleanMovesLinearlyAndMemoryKeepsValues) {
  GuiMemory m;
  EXPECT_FLOAT_EQ(m.animate_bool("panneau", false, 0.5f, 0.1f), 0.0f);
  EXPECT_FLOAT_EQ(m.animate_bool("panneau", true, 0.5f, 0.1f), 0.2f);
  for (int i = 0; i < 10; ++i) m.animate_bool("panneau", true, 0.5f, 0.1f);
  EXPECT_FLOAT_EQ(m.animate_bool("panneau", true, 0.5f, 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(m.animate_bool("panneau", false, 0.0f, 0.1f), 0.0f);
  m.float_at("défilement") = 12.5f;
  EXPECT_FLOAT_EQ(m.float_at("défilement"), 12.5f);
  EXPECT_TRUE(m.flag_at("ouvert", true));
}

// A context made and destroyed inside a scope is not left current: the
// toolkit makes the first context current itself, and a scope that took it
// for "the one before" brought it back once destroyed (a later renderer then
// drew its fonts through it).
TEST(GuiTest, ContextScopeRestoresTheContextBeforeAndNeverADestroyedOne) {
  ImGuiContext* before = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(nullptr);
  {
    ImGuiContext* own = ImGui::CreateContext();
    ASSERT_EQ(ImGui::GetCurrentContext(), own);
    GuiContextScope scope(own);
    ImGui::DestroyContext(own);
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

  ImGuiContext* outer = ImGui::CreateContext();
  ImGuiContext* inner = ImGui::CreateContext();
  ASSERT_EQ(ImGui::GetCurrentContext(), outer);
  {
    GuiContextScope scope(inner);
    EXPECT_EQ(ImGui::GetCurrentContext(), inner);
    ImGui::DestroyContext(inner);
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), outer);
  ImGui::DestroyContext(outer);
  ImGui::SetCurrentContext(before);
}

// A GUI kept to an area of the window: laid out on the area's size, drawn
// at its place, the pointer taken relative to its corner.
TEST(GuiTest, AreaMovesTheFrameAndThePointer) {
  RendererConfig c;
  c.width = 320;
  c.height = 200;
  auto r = Renderer::create(c);
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  FrameInput frame;
  frame.sky.enabled = false;
  frame.clear.color = {0, 0, 0, 1};
  frame.capture = true;
  const GuiZoom area{.factor = 1.0f, .area_origin = {100.0f, 0.0f}, .area_size = {200.0f, 200.0f}};
  const glm::vec2 pointer{110.0f, 30.0f};
  for (int i = 0; i < 2; ++i) {
    gui_new_frame_headless({320, 200}, 1.0f / 60.0f, &pointer, false, area);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 200.0f);
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 10.0f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 30.0f);
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(50, 50), IM_COL32(255, 255, 255, 255));
    ImGui::Render();
    place_gui_draw_data(*ImGui::GetDrawData(), area, {320.0f, 200.0f});
    frame.gui = ImGui::GetDrawData();
    ASSERT_TRUE(r->render(frame));
  }
  RgbaImage shown = r->read_pixels();
  EXPECT_GT(shown.at(125, 25)[0], 200);  // inside the area, at its corner
  EXPECT_LT(shown.at(25, 25)[0], 50);    // not at the window's corner
  EXPECT_LT(shown.at(175, 25)[0], 50);

  // With a zoom the pointer is taken relative to the area, then scaled.
  gui_new_frame_headless({320, 200}, 1.0f / 60.0f, &pointer, false,
                         GuiZoom{.factor = 2.0f, .area_origin = {100.0f, 0.0f}, .area_size = {200.0f, 200.0f}});
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 100.0f);
  EXPECT_EQ(ImGui::GetIO().MousePos.x, 5.0f);
  ImGui::Render();
}

}  // namespace
}  // namespace engine
