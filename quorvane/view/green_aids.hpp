// The green reading aids drawn with the engine's gizmos: the gimme circle,
// the grid of slope arrows and the putt preview's trail of dots.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/green.hpp"

namespace quorvane::view {

// Gimme circle and slope grid, while the ball is on or near the green.
void green_aids(engine::Res<Settings> settings, engine::Res<Origin> origin, engine::Res<Course> course,
                engine::Res<RoundRes> round, engine::Res<ShotState> shot, engine::ResMut<engine::Gizmos> gizmos);

// The proposed putt along the aim, as a fading trail of small dots.
void putt_preview(engine::Res<Settings> settings, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<Aim> aim, engine::Res<ShotState> shot, engine::Res<Origin> origin,
                  engine::ResMut<engine::Gizmos> gizmos, engine::Local<PuttPreviewCache> cache);

}  // namespace quorvane::view
