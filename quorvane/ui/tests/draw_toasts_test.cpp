#include <gtest/gtest.h>

#include "quorvane/ui/tests/draw_test_util.hpp"
#include "quorvane/ui/theme.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::ui {
namespace {

using testing::BareGui;

TEST(UiDrawToasts, NoEntriesNoAreaThreeEntriesStackInOrder) {
  BareGui gui;
  std::vector<Toast> none;
  gui.frames([&] { toasts_window(none, hud_toasts_anchor()); });
  EXPECT_EQ(ImGui::FindWindowByName("toasts"), nullptr);

  std::vector<Toast> three{{"premier"}, {"deuxième"}, {"troisième"}};
  gui.frames([&] { toasts_window(three, hud_toasts_anchor()); });
  ImGuiWindow* w = BareGui::shown("toasts");
  ASSERT_NE(w, nullptr);
  // Top-centre, 16 points down.
  EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, 640.0f, 1.0f);
  EXPECT_NEAR(w->Pos.y, 16.0f, 0.5f);
  // One framed box per entry, stacked: three boxes stand higher than one.
  const float three_high = w->Size.y;
  EXPECT_GT(w->DrawList->VtxBuffer.Size, 0);
  std::vector<Toast> one{{"seul"}};
  gui.frames([&] { toasts_window(one, hud_toasts_anchor()); });
  ASSERT_NE(BareGui::shown("toasts"), nullptr);
  EXPECT_GT(three_high, 2.5f * BareGui::shown("toasts")->Size.y - 2.0f * ImGui::GetStyle().WindowPadding.y);

  // The menus place them bottom-centre, 100 points up.
  gui.frames([&] { toasts_window(three, menu_toasts_anchor()); });
  w = BareGui::shown("toasts");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->Pos.y + w->Size.y, 620.0f, 0.5f);
}

// A long message given the room between the round's top panels wraps
// inside it, centred, instead of running over them.
TEST(UiDrawToasts, LongMessageWrapsInsideItsLane) {
  BareGui gui;
  std::vector<Toast> one{{"Balle hors-limites : pénalité d'un coup, rejouez depuis le dernier emplacement"}};
  gui.frames([&] { toasts_window(one, hud_toasts_anchor()); });
  ImGuiWindow* w = BareGui::shown("toasts");
  ASSERT_NE(w, nullptr);
  const float one_line = w->Size.y;
  EXPECT_GT(w->Size.x, 300.0f);
  gui.frames([&] { toasts_window(one, hud_toasts_anchor(), 270.0f); });
  w = BareGui::shown("toasts");
  ASSERT_NE(w, nullptr);
  EXPECT_LE(w->Size.x, 270.0f + 2.0f * ImGui::GetStyle().WindowPadding.x);
  EXPECT_GT(w->Size.y, 1.5f * one_line);  // on several lines
  EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, 640.0f, 1.0f);
}

TEST(UiDrawToasts, LaunchMonitorStatusLines) {
  const Rgba grey{160, 160, 160, 255}, green{144, 238, 144, 255}, red{255, 128, 128, 255};
  const std::string hint = "Espace : tir clavier — F1 : aide";
  using L = std::vector<StatusLine>;
  EXPECT_EQ(lm_status_lines(std::nullopt, 0, std::string("R10"), true),
            (L{{"Open Connect indisponible", red}, {hint, std::nullopt}}));
  EXPECT_EQ(lm_status_lines(921, 0, std::nullopt, std::nullopt),
            (L{{"Open Connect 921 : 0 capteur(s)", grey}, {hint, std::nullopt}}));
  EXPECT_EQ(lm_status_lines(922, 2, std::string("R10"), std::nullopt),
            (L{{"Open Connect 922 : 2 capteur(s)", green}, {"R10", std::nullopt}, {hint, std::nullopt}}));
  EXPECT_EQ(lm_status_lines(921, 1, std::string("R10"), true)[1].text, "R10 — prêt");
  EXPECT_EQ(lm_status_lines(921, 1, std::string("R10"), false)[1].text, "R10 — pas prêt");

  BareGui gui;
  const L lines = lm_status_lines(921, 0, std::nullopt, std::nullopt);
  gui.frames([&] { lm_status_window(lines); });
  ImGuiWindow* w = BareGui::shown("lm");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->Pos.x + w->Size.x, 1270.0f, 0.5f);
  EXPECT_NEAR(w->Pos.y, 10.0f, 0.5f);
  EXPECT_GT(w->DrawList->VtxBuffer.Size, 0);
}

TEST(UiDrawToasts, HelpWindowListsTheKeysAndCloses) {
  ASSERT_EQ(help_rows().size(), 19u);
  EXPECT_EQ(help_rows()[0].text, "Open Connect sur 127.0.0.1:921 (comme pour GSPro)");
  EXPECT_EQ(help_rows()[18].key, "Échap");

  BareGui gui;
  UiFlags flags;
  flags.help = true;
  gui.frames([&] { help_window(flags); });
  ImGuiWindow* w = BareGui::shown("Aide");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(flags.help);
  // Press and release on "Fermer" (the last item, at the bottom of the window).
  const ImVec2 button(w->Pos.x + 30.0f, w->Pos.y + w->Size.y - w->WindowPadding.y - 8.0f);
  gui.frame([&] { help_window(flags); }, button, true);
  gui.frame([&] { help_window(flags); }, button, false);
  EXPECT_FALSE(flags.help);
}

TEST(UiDrawToasts, HudThemeWritesItsStyle) {
  BareGui gui;
  apply_theme(ThemeKind::Hud);
  const ImGuiStyle& s = ImGui::GetStyle();
  EXPECT_NEAR(s.Colors[ImGuiCol_WindowBg].w, 222.0f / 255.0f, 1e-6);
  EXPECT_NEAR(s.Colors[ImGuiCol_WindowBg].x, 10.0f / 222.0f, 1e-6);  // premultiplied to straight
  EXPECT_EQ(s.ItemSpacing.x, 8.0f);
  EXPECT_EQ(s.FrameRounding, 6.0f);
  apply_theme(ThemeKind::Menu);
  EXPECT_EQ(ImGui::GetStyle().FrameRounding, 7.0f);
  EXPECT_EQ(premultiplied(0, 0, 0, 0).w, 0.0f);
}

// More messages than any room holds (a launch monitor sending while the
// ball still rolls, on the practice range at 960×540): the newest that fit
// are shown whole, clear of every window; the newest always.
TEST(UiDrawToasts, MessagesThatHaveNoRoomLeaveTheNewestWhole) {
  BareGui gui;
  ImGui::GetIO().DisplaySize = ImVec2(960, 540);
  const std::vector<Box> windows{{10, 10, 327, 158}, {686, 10, 950, 86}, {10, 187, 648, 343}, {0, 380, 960, 540}};
  std::vector<Toast> many;
  for (int i = 0; i < 6; ++i) many.push_back({"Tir ignoré : balle encore en mouvement (" + std::to_string(i) + ")"});
  ShownToasts shown;
  gui.frame([&] { shown = hud_toasts(many, ImGui::GetIO().DisplaySize, windows); });
  ASSERT_FALSE(shown.entries.empty());
  EXPECT_LT(shown.entries.size(), many.size());
  EXPECT_EQ(shown.entries.back().text, many.back().text);
  EXPECT_TRUE(shown.lane.fits);
  float height = 0.0f;
  gui.frame([&] { height = toasts_height(shown.entries, shown.lane.max_width); });
  const float cx = 480.0f + shown.lane.anchor.offset.x;
  const Box area{cx - shown.lane.max_width * 0.5f, shown.lane.anchor.offset.y, cx + shown.lane.max_width * 0.5f,
                 shown.lane.anchor.offset.y + height};
  for (const Box& w : windows) EXPECT_FALSE(area.overlaps(w));
  // Two fit between the top panels: both are kept.
  const std::vector<Toast> two(many.end() - 2, many.end());
  gui.frame([&] { shown = hud_toasts(two, ImGui::GetIO().DisplaySize, windows); });
  EXPECT_EQ(shown.entries.size(), 2u);
}

// The messages drawn where their lane puts them keep the gap to every
// window (the practice range at 960×540, a launch monitor that connects,
// sends too soon and goes): in the room between the top panels three
// messages wrap to more rows than it holds above the practice window.
TEST(UiDrawToasts, DrawnMessagesKeepClearOfTheWindows) {
  BareGui gui;
  ImGui::GetIO().DisplaySize = ImVec2(960, 540);
  const std::vector<Box> windows{{10, 10, 327, 158}, {686, 10, 950, 86}, {10, 187, 648, 323}, {0, 380, 960, 540}};
  const std::vector<Toast> three{{"Tir ignoré : balle encore en mouvement"},
                                 {"Launch monitor connecté (127.0.0.1:44066)"},
                                 {"Launch monitor déconnecté"}};
  ShownToasts shown;
  gui.frame([&] { shown = hud_toasts(three, ImGui::GetIO().DisplaySize, windows); });
  EXPECT_EQ(shown.entries.size(), three.size());
  gui.frames([&] { toasts_window(shown.entries, shown.lane.anchor, shown.lane.max_width); });
  const ImGuiWindow* w = BareGui::shown("toasts");
  ASSERT_NE(w, nullptr);
  const Box drawn{w->Pos.x - window_gap, w->Pos.y - window_gap, w->Pos.x + w->Size.x + window_gap,
                  w->Pos.y + w->Size.y + window_gap};
  for (const Box& b : windows) EXPECT_FALSE(drawn.overlaps(b)) << b.x0 << "," << b.y0 << " " << w->Pos.x << "," << w->Pos.y;
}

}  // namespace
}  // namespace quorvane::ui
