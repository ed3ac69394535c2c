// Pictures that must show the photo textures from their first course on,
// without holding the first frame back for them: the photos are prepared on
// the task pool (`gfx::PhotoLoadMode::awaited`) and the trees, built with
// them, wait too; both are put in place by `await_start` before the first
// course is spawned.
#pragma once

#include "engine/ecs.hpp"

namespace quorvane::scene {

// Resource: the trees' start-up waits for the awaited photos.
struct TreesAwaitPhotos {};

// Start-up (after `gfx::load_assets`): `trees::setup_trees` now, or, while
// awaited photos are being prepared, later in `await_start`.
void start_trees(engine::World& world);

// Before a course is spawned (entering a round, the menu's backdrop): waits
// for awaited photos and builds the trees left for them. Nothing when
// nothing waits.
void await_start(engine::World& world);

}  // namespace quorvane::scene
