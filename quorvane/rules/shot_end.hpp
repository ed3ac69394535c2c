// The rules applied when a shot has ended and by the in-round actions:
// strokes, penalties, gimmes, automatic putts, the maximum score, team tries
// and the team choice, replays, concessions, pick-ups and drops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvane/rules/events.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/turn.hpp"

namespace quorvane::inline rules {

// Applies the end of the shot the current player just played, then chooses
// who plays next. Does nothing while the round is over or a team choice is
// pending.
RoundEvents apply_shot_end(RoundRes& round, const ShotEnd& end);

// Answers a pending team choice with the try at `index` (the last one when
// beyond the list). Empty when no choice is pending.
RoundEvents choose_team_shot(RoundRes& round, std::size_t index);

// Restores the round as it was before the last shot or action and adds one
// stroke to the current ball. False (nothing changed) without an undo copy.
bool rehit_last_shot(RoundRes& round);

// The current ball is holed with one more stroke (match play concession).
RoundEvents concede_putt(RoundRes& round);
// The current ball is picked up: the maximum score when there is one, else
// two more strokes.
RoundEvents pick_up(RoundRes& round);
// Moves the current ball to a drop point with its lie and penalty strokes.
void drop_ball(RoundRes& round, const Point3& pos, ballflight::Lie lie, std::uint32_t penalty);

// Automatic putts of the `Random` kind for a ball `d` metres from the pin on
// hole index `hole`: 1, 2 or 3, always the same for the same hole, ball and
// distance. `index` is the player index, or the team index for a team ball.
std::int32_t random_putts(std::size_t hole, std::size_t index, bool team_ball, double d);

// The score of a team try for the automatic choice; lower is better.
double team_try_score(const ShotEnd& end, const Point3& team_ball, const Point3& pin);

}  // namespace quorvane::rules
