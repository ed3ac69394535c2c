// The online systems as one plugin: the session resource, the shot
// pipeline's view of it, and the systems that poll the relay, take up a
// start from the host, play the online round and draw the overlay.
#pragma once

#include <optional>

#include "engine/ecs.hpp"
#include "quorvane/online/systems.hpp"

namespace quorvane::online {

struct OnlinePlugin {
  // Condition of the in-round systems (default: a `RoundRes` exists).
  std::optional<engine::Condition> in_round;
  // Condition of the overlay besides `in_round` (default: always).
  std::optional<engine::Condition> hud_shown;
  // The start system for the application's state type, run while in the
  // menu; set by `for_states`. Without it no online start is taken up.
  std::optional<engine::SystemConfig> start_system;

  // `net_start<S>` run while the state is `menu`, requesting `S::Playing`.
  template <class S>
  static OnlinePlugin for_states(S menu) {
    OnlinePlugin p;
    p.start_system = engine::SystemConfig(&net_start<S>).run_if(engine::in_state(menu)).after(&net_poll);
    return p;
  }

  void build(engine::App& app);
};

// The default round condition.
bool round_present(engine::OptRes<RoundRes> round);

}  // namespace quorvane::online
