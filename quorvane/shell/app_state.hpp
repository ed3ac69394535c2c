// The application's state machine and the run conditions that the game's
// modules put on their systems: in a round, and with the HUD shown.
#pragma once

#include <cstdint>

#include "engine/ecs.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline shell {

// The application's top-level state.
enum class AppState : std::uint8_t { Menu, Playing };

// What is being played (resource): 0 a round on a course, 1 the practice range.
struct Mode {
  std::uint8_t value = 0;
  bool range() const { return value == 1; }
  friend bool operator==(const Mode&, const Mode&) = default;
};

// Resource: whether the round's HUD is drawn. Start-up hides it when
// QUORVANE_CLEAN_SHOTS is set (to anything), for pictures without panels;
// absent, the HUD shows.
struct HudSwitch {
  bool shown = true;
  friend bool operator==(const HudSwitch&, const HudSwitch&) = default;
};

// The HUD is drawn (run condition).
bool hud_shown(engine::OptRes<HudSwitch> hud);

// State "Playing" and a round present.
bool in_game(engine::OptRes<engine::State<AppState>> state, engine::OptRes<RoundRes> round);
engine::SystemConfig make_in_game_condition(engine::SystemConfig config);
engine::SystemConfig make_hud_shown_condition(engine::SystemConfig config);

}  // namespace quorvane::shell
