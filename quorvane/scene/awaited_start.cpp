/*
 * Builds the trees at once or leaves a marker resource that makes the later call build them;
 * removing the marker keeps a repeated call from building them twice.
 */
#include "quorvane/scene/awaited_start.hpp"

#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/tree_setup.hpp"

namespace quorvane::scene {

void start_trees(engine::World& world) {
  if (const auto* pending = world.try_resource<gfx::PendingPhotos>(); pending && pending->awaited) {
    world.insert_resource(TreesAwaitPhotos{});
    return;
  }
  trees::setup_trees(world);
}

void await_start(engine::World& world) {
  gfx::await_photos(world);
  if (!world.try_resource<TreesAwaitPhotos>()) return;
  (void)world.remove_resource<TreesAwaitPhotos>();
  trees::setup_trees(world);
}

}  // namespace quorvane::scene
