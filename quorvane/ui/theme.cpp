/*
 * Fills the current ImGui style for the menus or the in-round HUD. Each colour it sets passes
 * through premultiplied(), which divides the alpha back out, because ImGui's style colours are
 * straight alpha. apply_theme() starts from ImGui's dark colours and overwrites part of them, so
 * it needs a current ImGui context. base_text_size() only returns a number and leaves the style
 * alone.
 */
#include "quorvane/ui/theme.hpp"

#include <algorithm>

namespace quorvane::ui {
float base_text_size(ThemeKind kind) { return kind == ThemeKind::Menu ? 18.0f : 15.0f; }

// Dividing c/255 by a/255 leaves c/a: (20, 115, 67, 230) becomes about (0.087, 0.5, 0.291) with
// alpha 0.902. A channel larger than its alpha is capped at 1.
ImVec4 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Zero alpha would divide by zero, so it gives transparent black.
  if (a == 0) return ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
  const float alpha = static_cast<float>(a) / 255.0f;
  auto straight = [&](std::uint8_t c) { return std::min(1.0f, static_cast<float>(c) / 255.0f / alpha); };
  return ImVec4(straight(r), straight(g), straight(b), alpha);
}

void apply_theme(ThemeKind kind) {
  ImGuiStyle& style = ImGui::GetStyle();
  const bool hud = kind == ThemeKind::Hud;
  // Must run before the assignments below, since it resets the colour table; colours not listed
  // here keep ImGui's dark values.
  ImGui::StyleColorsDark(&style);

  ImVec4* c = style.Colors;
  // Widgets: inactive, hovered, pressed.
  c[ImGuiCol_Button] = premultiplied(30, 38, 35, 150);
  c[ImGuiCol_ButtonHovered] = premultiplied(40, 54, 48, 170);
  c[ImGuiCol_ButtonActive] = premultiplied(20, 115, 67, 230);
  c[ImGuiCol_FrameBg] = premultiplied(2, 4, 4, 150);
  c[ImGuiCol_FrameBgHovered] = premultiplied(40, 54, 48, 170);
  c[ImGuiCol_FrameBgActive] = premultiplied(20, 115, 67, 230);
  c[ImGuiCol_Header] = premultiplied(24, 32, 29, 80);
  c[ImGuiCol_HeaderHovered] = premultiplied(40, 54, 48, 170);
  c[ImGuiCol_HeaderActive] = premultiplied(20, 115, 67, 230);
  c[ImGuiCol_TextSelectedBg] = premultiplied(30, 120, 70, 200);
  c[ImGuiCol_Border] = premultiplied(40, 46, 44, 46);
  c[ImGuiCol_Separator] = premultiplied(46, 54, 51, 70);
  c[ImGuiCol_WindowBg] = hud ? premultiplied(10, 16, 15, 222) : premultiplied(12, 19, 17, 244);
  c[ImGuiCol_ChildBg] = hud ? premultiplied(8, 13, 12, 205) : premultiplied(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = premultiplied(12, 19, 17, 244);
  c[ImGuiCol_TitleBg] = premultiplied(24, 32, 29, 80);
  c[ImGuiCol_TitleBgActive] = premultiplied(36, 139, 83, 179);
  c[ImGuiCol_TitleBgCollapsed] = premultiplied(24, 32, 29, 80);
  c[ImGuiCol_TableRowBgAlt] = premultiplied(7, 8, 8, 8);
  c[ImGuiCol_TableHeaderBg] = premultiplied(0, 0, 0, 90);
  c[ImGuiCol_SliderGrab] = premultiplied(42, 159, 94, 204);
  c[ImGuiCol_SliderGrabActive] = premultiplied(52, 199, 118, 255);
  c[ImGuiCol_CheckMark] = premultiplied(236, 242, 239, 255);
  c[ImGuiCol_ModalWindowDimBg] = premultiplied(0, 0, 0, 120);

  const float radius = hud ? 6.0f : 7.0f;
  style.FrameRounding = radius;
  style.GrabRounding = radius;
  style.TabRounding = radius;
  style.WindowRounding = 14.0f;
  style.ChildRounding = 14.0f;
  style.PopupRounding = 10.0f;
  style.WindowBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  // Both branches set the same three fields, so switching kinds leaves no spacing of the other
  // behind.
  if (hud) {
    style.ItemSpacing = ImVec2(8.0f, 4.0f);
    style.FramePadding = ImVec2(8.0f, 3.0f);
    style.WindowPadding = ImVec2(10.0f, 10.0f);
  } else {
    style.ItemSpacing = ImVec2(10.0f, 9.0f);
    style.FramePadding = ImVec2(14.0f, 6.0f);
    style.WindowPadding = ImVec2(16.0f, 16.0f);
  }
}

}  // namespace quorvane::ui
