// Start-up of the trees: the photographed models when the asset folder has
// them, else the procedural kit (shapes, painted leaf atlases, the baked
// impostor atlas, bark, leaf and impostor materials); and the wind copied
// into every foliage material.
#pragma once

#include "engine/ecs.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/tree_kits.hpp"

namespace engine {
class Renderer;
}

namespace quorvane::scene::trees {

// The procedural kit on `renderer`, with the species photos of `assets`.
TreeKit build_tree_kit(engine::Renderer& renderer, const gfx::GfxAssets& assets, const engine::Log* log);

// Start-up (exclusive, after the graphics assets): ModelKit or TreeKit.
void setup_trees(engine::World& world);

// Update: the hole's wind into every foliage material of the kits, when
// the wind or a kit changed.
void update_wind(engine::World& world);

}  // namespace quorvane::scene::trees
