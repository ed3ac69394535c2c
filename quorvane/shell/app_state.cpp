/*
 * Run conditions with opposite defaults: a missing HudSwitch lets systems run, while a missing
 * state or round holds them back.
 */
#include "quorvane/shell/app_state.hpp"

#include <utility>

namespace quorvane::inline shell {

bool hud_shown(engine::OptRes<HudSwitch> hud) { return !hud || hud->shown; }

bool in_game(engine::OptRes<engine::State<AppState>> state, engine::OptRes<RoundRes> round) {
  // The presence of state must be tested before it is dereferenced.
  return state && state->current == AppState::Playing && round;
}

engine::SystemConfig make_in_game_condition(engine::SystemConfig config) {
  return std::move(config).run_if(in_game);
}

engine::SystemConfig make_hud_shown_condition(engine::SystemConfig config) {
  return std::move(config).run_if(hud_shown);
}

}  // namespace quorvane::shell
