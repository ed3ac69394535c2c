/*
 * Publishes the start-up choice and ties the ghost to the Playing state: set up after the round
 * has started, updated after the shot animation, removed on exit.
 */
#include "quorvane/ghost/plugin.hpp"

#include "quorvane/ghost/systems.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::ghost {

void GhostPlugin::build(engine::App& app) const {
  app.insert_resource(GhostChoice(choice));
  app.add_systems(engine::OnEnter(AppState::Playing), engine::SystemConfig(setup).after(round_started));
  app.add_systems(engine::OnExit(AppState::Playing), cleanup);
  app.add_systems(engine::Update, make_in_game_condition(engine::SystemConfig(update).after(play::animate_shot)));
}

}  // namespace quorvane::ghost
