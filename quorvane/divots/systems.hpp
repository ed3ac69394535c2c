// The divot systems: the shared mesh and material built at start-up, and one
// divot placed for each finished shot that leaves one.
#pragma once

#include <cstdint>

#include "engine/ecs.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/divots/divots.hpp"
#include "quorvane/play/state.hpp"

namespace quorvane::divots {

struct DivotAssets {
  engine::MeshHandle mesh{};
  engine::MaterialHandle material{};
};

// What a finished shot tells the divots.
DivotShot divot_shot(const ShotFinished& shot);

void setup(engine::OptResMut<engine::RenderDevice> device, engine::Commands commands);

void spawn_divots(engine::MessageReader<ShotFinished> finished, engine::OptRes<DivotAssets> assets,
                  engine::OptRes<Course> course, engine::OptRes<Origin> origin,
                  engine::Query<engine::Entity, const Divot> divots, engine::Local<std::uint64_t> counter,
                  engine::Commands commands);

// On leaving a round (finished or abandoned): its divots go with it.
void clear_divots(engine::Query<engine::Entity, const Divot> divots, engine::Commands commands);

}  // namespace quorvane::divots
