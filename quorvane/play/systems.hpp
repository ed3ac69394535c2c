// The small systems around the shot pipeline: toast ageing, the hole's wind,
// escape to the menu, the automatic round start, the HUD switch, and the
// round history's logging of finished shots.
#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/leave.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::inline play {

void tick_toasts(engine::Res<engine::Time> time, engine::ResMut<Toasts> toasts);

void refresh_wind(engine::Res<RoundRes> round, engine::Res<Settings> settings, engine::ResMut<Wind> wind);

// Escape in a round opens the leave confirmation (see leave.hpp); on the
// practice range it goes back to the menu at once. A text field that has
// the keyboard keeps Escape. `S` is the application state, with values
// `Menu` and `Playing`.
template <class S>
void escape_to_menu(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<UiFlags> flags,
                    engine::Res<Mode> mode, engine::ResMut<LeaveDialog> dialog,
                    engine::ResMut<engine::NextState<S>> next) {
  using engine::KeyCode;
  const LeaveKeys k{
      .escape = keys->just_pressed(KeyCode::Escape),
      .enter = keys->just_pressed(KeyCode::Enter) || keys->just_pressed(KeyCode::NumpadEnter),
      .left = keys->just_pressed(KeyCode::ArrowLeft) || keys->just_pressed(KeyCode::ArrowUp),
      .right = keys->just_pressed(KeyCode::ArrowRight) || keys->just_pressed(KeyCode::ArrowDown),
  };
  if (!k.escape && !dialog->open) return;  // the usual frame: nothing to write
  LeaveDialog d = dialog.read();
  const LeaveStep step = leave_step(k, !flags->keyboard_captured, !mode->range(), d);
  dialog.set_if_neq(d);
  if (step == LeaveStep::Quit) next->set(S::Menu);
}

// A start is pending: enter the round (the round start takes it).
template <class S>
void auto_start(engine::Res<PendingStart> pending, engine::ResMut<engine::NextState<S>> next) {
  if (!pending->empty()) next->set(S::Playing);
}

}  // namespace quorvane::play
