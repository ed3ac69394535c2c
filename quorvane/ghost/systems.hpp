// The ghost systems: set up on entering a round, replayed every frame,
// removed when the round ends.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/ghost/ghost.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/toasts.hpp"

namespace quorvane::ghost {

// On entering `Playing`.
void setup(engine::OptRes<GhostChoice> choice, engine::OptRes<Course> course, engine::OptRes<Mode> mode,
           engine::OptResMut<Toasts> toasts, engine::OptResMut<engine::RenderDevice> device, engine::Commands commands);

// Every frame of a round.
void update(engine::OptResMut<Ghost> ghost, engine::Res<engine::Time> time, engine::OptRes<RoundRes> round,
            engine::OptRes<Origin> origin, engine::OptRes<history::RoundLog> log, engine::OptResMut<engine::Gizmos> gizmos,
            engine::Query<engine::Transform, engine::Visibility, engine::With<GhostBall>> balls);

// HUD group: the ghost's line at the bottom centre, area "ghost_hud".
void hud(engine::OptRes<Ghost> ghost, engine::OptRes<RoundRes> round);

// On leaving `Playing`.
void cleanup(engine::Commands commands);
// The command that removes the ghost.
void remove_ghost_command(engine::Commands& commands);

}  // namespace quorvane::ghost
