// The shot's lines drawn with the engine's gizmos: the tracer, the aim line
// and the pin marker, and the tracer's line width.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {

// sRGB colour with alpha -> the linear RGBA the gizmos take.
glm::vec4 gizmo_colour(const Rgba& srgb);

// Queues this frame's tracer, pin marker and aim line.
void gizmos_system(engine::Res<Settings> settings, engine::Res<Origin> origin, engine::Res<ShotState> state,
                   engine::Res<Aim> aim, engine::Res<RoundRes> round, engine::Res<Course> course,
                   engine::ResMut<engine::Gizmos> gizmos);

// The default line width follows the thick-tracer setting.
void tracer_width(engine::Res<Settings> settings, engine::ResMut<engine::Gizmos> gizmos);

}  // namespace quorvane::play
