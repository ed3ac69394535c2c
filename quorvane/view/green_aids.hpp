// The green reading aids drawn with the engine's gizmos: the gimme circle,
// the grid of slope arrows and the putt preview's trail of dots; and the
// slope heat map, a translucent mesh over the green.
#pragma once

#include <cstdint>

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/render_plugin.hpp"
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

// Component of the heat-map entity: the round's hole index whose green it covers.
struct GreenHeat {
  std::uint64_t hole = 0;
};

// Builds the heat map once per hole while `green_heatmap` is on; removes it
// when the aid is switched off or the round is over. Without a renderer the
// entity is spawned without a mesh.
void green_heatmap(engine::Commands commands, engine::Res<Settings> settings, engine::Res<Course> course,
                   engine::Res<RoundRes> round, engine::Res<Origin> origin,
                   engine::Query<engine::Entity, const GreenHeat> heats,
                   engine::OptResMut<engine::RenderDevice> device);

// The proposed putt along the aim, as a fading trail of small dots.
void putt_preview(engine::Res<Settings> settings, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<Aim> aim, engine::Res<ShotState> shot, engine::Res<Origin> origin,
                  engine::ResMut<engine::Gizmos> gizmos, engine::Local<PuttPreviewCache> cache);

}  // namespace quorvane::view
