// In-round actions: replaying the last shot (free or with a penalty), picking
// up, conceding a putt, choosing a team's ball and dropping. Applied locally,
// or in an online game sent to the room and applied from the relay's echo.
#pragma once

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"

namespace quorvane::inline play {

// Applies one action to the round; true when it took effect.
bool apply_game_action(RoundRes& round, const GameAction& action, Toasts& toasts);

// Takes every queued action and applies or sends it.
void run_queued_actions(ActionQueue& queue, RoundRes& round, Aim& aim, Oc& oc, Toasts& toasts,
                        history::RoundLog& log, const Course& course, const ClubTable& clubs, PlayOnline* online);

void run_actions(engine::ResMut<ActionQueue> queue, engine::ResMut<RoundRes> round, engine::ResMut<Aim> aim,
                 engine::ResMut<Oc> oc, engine::ResMut<Toasts> toasts, engine::ResMut<history::RoundLog> log,
                 engine::Res<Course> course, engine::Res<ClubTable> clubs, engine::OptResMut<PlayOnline> online);

}  // namespace quorvane::play
