// The round's "Quitter la partie ?" confirmation, drawn over the HUD while
// play::LeaveDialog is open (Escape opened it; its keys are play's). The
// mouse works its two buttons; an online round says that the room will be
// left too.
#pragma once

#include <string>

#include "engine/ecs.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/play/leave.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::menu {

// The dialog's line under its title.
std::string leave_round_text(const OnlineStatus& online);

// Gives the round's keys and click-to-aim back (the two flags the dialog
// sets while it is open).
void release_round_input(UiFlags& flags);

// System (GUI pass of a round, after the other HUD windows): draws the open
// dialog, applies its clicks and keeps the keyboard and pointer from the
// round while it is open; once closed, it releases them, whatever else is
// drawn.
void leave_round_ui(engine::Res<OnlineStatus> online, engine::ResMut<LeaveDialog> dialog,
                    engine::ResMut<UiFlags> flags, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Local<bool> holding);

}  // namespace quorvane::menu
