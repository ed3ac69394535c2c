#include "quorvane/scene/photo_switch.hpp"

#include "engine/gfx/render_plugin.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/grass_spawn.hpp"
#include "quorvane/scene/materials.hpp"
#include "quorvane/scene/tree_setup.hpp"

namespace quorvane::scene {

void switch_terrain_to_photos(engine::World& world) {
  const auto* slot = world.try_resource<TerrainPhotoSlot>();
  const auto* assets = world.try_resource<gfx::GfxAssets>();
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!slot || !assets || !assets->terrain || !dev || !dev->renderer) return;
  engine::Renderer& r = *dev->renderer;
  const engine::Material* current = r.material(slot->material);
  // Layer colour and normal-height arrays, in the extension's binding order.
  constexpr std::size_t colour_binding = 4, nh_binding = 5;
  if (current && current->extension && current->extension->textures.size() > nh_binding) {
    engine::Material m = *current;
    TerrainUniform u = terrain_uniform(slot->built, &*assets->terrain, slot->hex_tiling);
    u.grass = slot->grass;
    m.extension->set_uniform(u);
    m.extension->textures[colour_binding].image = assets->terrain->color;
    m.extension->textures[nh_binding].image = assets->terrain->nh;
    if (auto set = r.set_material(slot->material, m); !set)
      if (const auto* log = world.try_resource<engine::Log>()) log->error("terrain photo refusé : " + set.error());
  }
  (void)world.remove_resource<TerrainPhotoSlot>();
}

void receive_photos(engine::World& world) {
  // Photos ready before the first frame (a long start) still wait for it:
  // their upload and the cards' pipelines would hold the first picture back.
  if (const auto* time = world.try_resource<engine::Time>(); time && time->frame < 2) return;
  // Awaited photos are never switched in: they wait for their first use
  // (await_start), nothing being built without them.
  if (const auto* pending = world.try_resource<gfx::PendingPhotos>(); pending && pending->awaited) return;
  if (!gfx::receive_photo_set(world)) return;
  switch_terrain_to_photos(world);
  grass::spawn_pending_cards(world);
  trees::apply_photos(world);
}

}  // namespace quorvane::scene
