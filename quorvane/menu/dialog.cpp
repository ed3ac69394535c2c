/*
 * Draws a modal yes/no box anew on each call and hands back which button was clicked; it keeps no
 * state, so the caller calls it every frame while the question is open and acts on the result.
 */
#include "quorvane/menu/dialog.hpp"

#include <imgui.h>

#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

DialogClicks confirm_dialog(const ConfirmDialog& dialog) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(screen);
  // Asked for on every call, so this window comes back in front of one focused since the last
  // frame.
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const std::string id(dialog.window_id);
  ImGui::Begin(id.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav);
  // Begin has already taken the padding and border values, so they are popped here and do not leak
  // into later windows.
  ImGui::PopStyleVar(2);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The window covers the whole screen on top of everything: what is
  // underneath receives no click.
  list->AddRectFilled(ImVec2(0, 0), screen, theme::pm(theme::black_alpha(170)));
  const float cx = screen.x / 2, cy = screen.y / 2;
  const Rect d{cx - 260, cy - 115, cx + 260, cy + 115};
  panel_frame(list, d, 18, theme::Color{14, 22, 20, 245});
  theme::display_text(dialog.title, 40).paint_centred(list, ImVec2(cx, d.y0 + 54));
  theme::plain_text(dialog.text, 17, theme::opaque(theme::muted)).paint_centred(list, ImVec2(cx, d.y0 + 96));
  // On a 1280 x 720 screen the panel spans 380..900 by 245..475, so the buttons start at 391 and
  // end at 445, 30 above its bottom edge.
  const float top = d.y1 - 84;
  DialogClicks clicks;
  clicks.no = theme::action_button(dialog.no_id, ImVec2(d.x0 + 40, top), ImVec2(d.x0 + 240, top + 54), dialog.no_label,
                                   24, theme::ButtonTone::Neutral, true, dialog.focus == 0)
                  .clicked;
  clicks.yes = theme::action_button(dialog.yes_id, ImVec2(d.x1 - 240, top), ImVec2(d.x1 - 40, top + 54),
                                    dialog.yes_label, 24, theme::ButtonTone::Accent, true, dialog.focus == 1)
                   .clicked;
  ImGui::End();
  return clicks;
}

}  // namespace quorvane::menu
