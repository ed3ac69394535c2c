// Who plays next: the order of play within a hole, and closing a hole with its
// team scores, skins and match state.
#pragma once

#include "quorvane/rules/events.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline rules {

// Picks the next player by the round's order of play, or closes the hole when
// every ball in play is holed (and starts the next hole or ends the round).
// Appends what happened to `events`.
void turn_order(RoundRes& round, RoundEvents& events);

}  // namespace quorvane::rules
