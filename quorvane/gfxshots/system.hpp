// The screenshot tour as an engine system (unattended runs with
// QUORVANE_GFX_SHOTS only).
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "quorvane/gfxshots/gfxshots.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::gfxshots {

void run(engine::OptResMut<GfxShots> shots, engine::Res<engine::Time> time, engine::OptRes<Course> course,
         engine::OptRes<RoundRes> round, engine::OptRes<ShotState> shot, engine::OptRes<Origin> origin,
         engine::OptResMut<CamState> cam, engine::Query<engine::Transform, engine::With<engine::Camera3d>> cameras,
         engine::Res<engine::Log> log, engine::Commands commands);

}  // namespace quorvane::gfxshots
