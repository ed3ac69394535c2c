// The small systems around the shot pipeline: toast ageing, the hole's wind,
// escape to the menu, the automatic round start, the HUD switch, and the
// round history's logging of finished shots.
#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::inline play {

void tick_toasts(engine::Res<engine::Time> time, engine::ResMut<Toasts> toasts);

void refresh_wind(engine::Res<RoundRes> round, engine::Res<Settings> settings, engine::ResMut<Wind> wind);

// Escape pressed this frame, unless a text field has the keyboard: back to
// the menu. `S` is the application state, with values `Menu` and `Playing`.
template <class S>
void escape_to_menu(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<UiFlags> flags,
                    engine::ResMut<engine::NextState<S>> next) {
  if (keys->just_pressed(engine::KeyCode::Escape) && !flags->keyboard_captured) next->set(S::Menu);
}

// A start is pending: enter the round (the round start takes it).
template <class S>
void auto_start(engine::Res<PendingStart> pending, engine::ResMut<engine::NextState<S>> next) {
  if (!pending->empty()) next->set(S::Playing);
}

}  // namespace quorvane::play
