// The scene's switch from the procedural look to the photo textures when
// they arrive from their worker after the course was spawned: the terrain
// material takes the photo layers, the tuft cards are added, and the tree
// kit's materials and impostors take the leaf and bark photos.
#pragma once

#include <array>

#include "engine/ecs.hpp"
#include "engine/gfx/material.hpp"
#include "quorvane/scene/terrain_build.hpp"

namespace quorvane::scene {

// Resource: the terrain material of a course spawned without photo layers
// and what its uniform record was made from.
struct TerrainPhotoSlot {
  engine::MaterialHandle material;
  terrain::TerrainParams built;
  bool hex_tiling = true;
  std::array<float, 4> grass{};
};

// The terrain material with the photo layers of the `GfxAssets` resource
// (nothing when it has none, or the material is gone).
void switch_terrain_to_photos(engine::World& world);

// Update: once the photo textures arrived (and the first frame is
// drawn), everything above.
void receive_photos(engine::World& world);

}  // namespace quorvane::scene
