#include "quorvane/menu/leave_round.hpp"

#include <imgui.h>

#include "common/format.hpp"
#include "quorvane/menu/dialog.hpp"

namespace quorvane::menu {

std::string leave_round_text(const OnlineStatus& online) {
  if (online.room) return common::format("Vous quitterez aussi le salon « {} ».", *online.room);
  return "La partie en cours sera abandonnée.";
}

void release_round_input(UiFlags& flags) {
  flags.keyboard_captured = false;
  flags.pointer_over_ui = false;
}

void leave_round_ui(engine::Res<OnlineStatus> online, engine::ResMut<LeaveDialog> dialog,
                    engine::ResMut<UiFlags> flags, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Local<bool> holding) {
  if (!dialog->open) {
    // Closed, by its keys or its buttons: it gives back what it took. The
    // online overlay renews both flags from the GUI every frame, but it is
    // not drawn when the HUD is hidden, and then nothing else would.
    if (*holding) {
      UiFlags released = flags.read();
      release_round_input(released);
      flags.set_if_neq(released);
      *holding = false;
    }
    return;
  }
  // The round's keys and click-to-aim wait while the dialog is open.
  UiFlags taken = flags.read();
  taken.keyboard_captured = true;
  taken.pointer_over_ui = true;
  flags.set_if_neq(taken);
  *holding = true;
  if (ImGui::GetCurrentContext() == nullptr) return;
  const DialogClicks clicks = confirm_dialog(ConfirmDialog{
      .window_id = "leave_round_dialog",
      .title = "Quitter la partie ?",
      .text = leave_round_text(*online),
      .no_id = "leave_no",
      .no_label = "Reprendre",
      .yes_id = "leave_yes",
      .yes_label = "Quitter",
      .focus = dialog->quit_focused ? 1 : 0,
  });
  if (clicks.no) *dialog = LeaveDialog{};
  if (clicks.yes) {
    *dialog = LeaveDialog{};
    next->set(AppState::Menu);
  }
}

}  // namespace quorvane::menu
