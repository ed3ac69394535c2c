/*
 * Registers the divot asset set-up at start-up, the spawning after play::animate_shot in updates
 * wrapped by make_in_game_condition, and the removal on leaving AppState::Playing.
 */
#include "quorvane/divots/plugin.hpp"

#include "quorvane/divots/systems.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::divots {

void DivotsPlugin::build(engine::App& app) const {
  app.add_systems(engine::Startup, setup);
  app.add_systems(engine::Update, make_in_game_condition(engine::SystemConfig(spawn_divots).after(play::animate_shot)));
  app.add_systems(engine::OnExit(AppState::Playing), clear_divots);
}

}  // namespace quorvane::divots
