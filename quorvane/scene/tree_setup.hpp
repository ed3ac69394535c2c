// Start-up of the trees: the photographed models when the asset folder has
// them, else the procedural kit (shapes, painted leaf atlases, the baked
// impostor atlas, bark, leaf and impostor materials); and the wind copied
// into every foliage material.
#pragma once

#include <optional>

#include "engine/ecs.hpp"
#include "engine/tasks.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/texture.hpp"
#include "quorvane/scene/tree_kits.hpp"

namespace engine {
class Renderer;
}

namespace quorvane::scene::trees {

// Whether the start-up bakes a missing impostor atlas on the task pool
// (resource; absent: on the spot, so the first frame already shows it).
struct ImpostorBakeMode {
  bool on_worker = false;
};

// The impostor atlas being baked on a worker (resource until it arrives).
struct PendingImpostors {
  engine::Task<Texture> task;
};

// A kit and, when its impostor atlas was neither cached nor baked on the
// spot, the worker's bake; until then the impostor material shows nothing.
struct KitStart {
  TreeKit kit;
  std::optional<engine::Task<Texture>> impostors;
};

// The procedural kit on `renderer`, with the species photos of `assets`;
// the impostor atlas comes from the cache, else is baked on `worker` when
// given, else on the spot. With a worker and `photos_pending` the atlas
// waits for the photos it is drawn with (apply_photos).
KitStart start_tree_kit(engine::Renderer& renderer, const gfx::GfxAssets& assets, const engine::Log* log,
                        const engine::TaskPool* worker, bool photos_pending = false);
TreeKit build_tree_kit(engine::Renderer& renderer, const gfx::GfxAssets& assets, const engine::Log* log);

// Start-up (exclusive, after the graphics assets): ModelKit or TreeKit.
void setup_trees(engine::World& world);

// Update: the worker's impostor atlas, once baked, into the kit's impostor
// material (a failed bake is logged and leaves the impostors undrawn).
void receive_impostors(engine::World& world);

// Once the photo textures arrived after the kit was built: its leaf and
// bark materials take them, and the impostor atlas drawn with them comes
// from the cache or a bake on the task pool (PendingImpostors).
void apply_photos(engine::World& world);

// Update: the hole's wind into every foliage material of the kits, when
// the wind or a kit changed.
void update_wind(engine::World& world);

}  // namespace quorvane::scene::trees
