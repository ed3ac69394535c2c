// The ghost ball's plugin: the saved round chosen at start-up, the ghost
// set up once the round has started (after `round_started`) and removed
// when it ends, and its ball moved along with the round's shots. Its HUD
// line is drawn after the HUD, which registers it.
#pragma once

#include "engine/app.hpp"
#include "engine/schedule.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::ghost {

struct GhostPlugin {
  GhostChoice choice;
  engine::SystemKey round_started;
  void build(engine::App& app) const;
};

}  // namespace quorvane::ghost
