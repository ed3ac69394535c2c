#include "quorvane/shell/app_state.hpp"

#include <cstdlib>
#include <utility>

namespace quorvane::inline shell {

bool hud_shown() {
  static const bool clean = std::getenv("QUORVANE_CLEAN_SHOTS") != nullptr;
  return !clean;
}

bool in_game(engine::OptRes<engine::State<AppState>> state, engine::OptRes<RoundRes> round) {
  return state && state->current == AppState::Playing && round;
}

engine::SystemConfig make_in_game_condition(engine::SystemConfig config) {
  return std::move(config).run_if(in_game);
}

engine::SystemConfig make_hud_shown_condition(engine::SystemConfig config) {
  return std::move(config).run_if(engine::Condition([] { return hud_shown(); }));
}

}  // namespace quorvane::shell
