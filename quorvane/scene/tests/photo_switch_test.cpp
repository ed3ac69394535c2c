// The game's start with photo textures: they are prepared on the task pool
// while the scene starts with the procedural look, and the terrain, the
// tuft cards and the tree kit take them when they arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/grass_tiles.hpp"
#include "quorvane/scene/photo_switch.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/scene/tests/headless_render.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::scene {
namespace {

using quorvane::testing::ScopedEnv;
using quorvane::testing::TempDir;

// Counts by walking the query, so it sees only the tiles already in the world, not those still
// waiting in a command queue.
std::size_t card_tiles(engine::World& w) {
  std::size_t n = 0;
  for (auto&& tile : w.query<const grass::CardTile>()) {
    (void)tile;
    ++n;
  }
  return n;
}

// Follows one terrain material and one tree kit through the switch: their state is noted at
// start-up, frames run until the pending photos are gone, then the same objects are looked at
// again.
TEST(ScenePhotoSwitch, TexturesArriveOnAWorkerAndTheMaterialsTakeThem) {
  TempDir assets, cache;
  vegtest::write_asset_folder(assets.path);
  ScopedEnv root("QUORVANE_ASSETS", assets.path.string());
  ScopedEnv xdg("XDG_CACHE_HOME", cache.path.string());
  ScopedEnv debug("QUORVANE_DEBUG", "");
  // Shared, because the start-up system keeps its own copy of the pointer.
  auto course = std::make_shared<Course>(vegtest::demo_course());

  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(64, 64),
                  ScenePlugin{.impostors_on_worker = true, .photos_on_worker = true});
  if (!app.world().resource<engine::RenderDevice>().renderer) GTEST_SKIP() << "pas de Vulkan";
  vegtest::Collect c;
  app.world().insert_resource(c.log);
  Settings settings;
  settings.graphics = GraphicsQuality::Medium;
  app.insert_resource(settings);
  // Both flags start at the opposite of what is expected, so a start-up system that never ran
  // fails the test instead of passing it.
  bool pending_at_spawn = false, terrain_at_spawn = true;
  bool* pending = &pending_at_spawn;
  bool* terrain_now = &terrain_at_spawn;
  app.add_systems(engine::Startup, [course, pending, terrain_now](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev,
                                                                 engine::OptRes<gfx::GfxAssets> a,
                                                                 engine::OptRes<gfx::PendingPhotos> p) {
    *pending = static_cast<bool>(p);
    *terrain_now = a && a->terrain.has_value();
    setup_scene_assets(cmd, *dev->renderer);
    // Without a GfxAssets resource the course is spawned with a null pointer, which stands for no
    // photo assets.
    spawn_course(cmd, *dev->renderer, *course, course_origin(*course), 1, a ? &*a : nullptr, 16.0f);
  });
  // What the start-up left, before any frame's update could switch it.
  std::optional<engine::MaterialHandle> slot;
  // Optional, so that a count never taken differs from a count of 0: the check against 0u fails on
  // an empty value.
  std::optional<std::size_t> cards_at_start;
  // Added after the spawning system, because it reads the slot and the tiles that system leaves
  // behind.
  app.add_systems(engine::Startup, [&slot, &cards_at_start](engine::World& w) {
    // The handle is copied out because the slot resource itself is gone after the switch, as
    // checked further down.
    if (const auto* s = w.try_resource<TerrainPhotoSlot>()) slot = s->material;
    cards_at_start = card_tiles(w);
  });
  (void)app.run_frames(1);
  if (!app.world().try_resource<trees::TreeKit>()) GTEST_SKIP() << "modèles photographiés : pas de kit procédural";
  ASSERT_TRUE(pending_at_spawn) << "the photos are prepared on a worker, not before the first frame";
  EXPECT_FALSE(terrain_at_spawn) << "the course starts with the procedural look";
  EXPECT_EQ(cards_at_start, 0u) << "no tuft cards before their atlas";
  ASSERT_TRUE(slot) << "the terrain material is kept for the switch";
  const engine::MaterialHandle terrain = *slot;

  // The wait is bounded: photos that never arrive end the loop after 60 seconds instead of hanging
  // the test run. The steady clock keeps that limit true even if the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app.world().try_resource<gfx::PendingPhotos>() && std::chrono::steady_clock::now() < deadline) {
    (void)app.run_frames(1);
    // The pause leaves the worker time to advance between frames instead of spinning through them.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  (void)app.run_frames(1);
  // The loop above ends either on arrival or on the deadline; this tells the two apart before
  // anything relies on the photos.
  ASSERT_FALSE(app.world().try_resource<gfx::PendingPhotos>()) << "the photos never arrived";
  EXPECT_TRUE(c.saw("textures photo chargées depuis")) << "and the log says so";
  const auto& a = app.world().resource<gfx::GfxAssets>();
  ASSERT_TRUE(a.terrain);
  const engine::Renderer& r = *app.world().resource<engine::RenderDevice>().renderer;
  // Looked up by the handle saved at start-up, so the switch has to change that material in place;
  // a new material under another handle would leave this one without the photo layers.
  const engine::Material* tm = r.material(terrain);
  ASSERT_TRUE(tm && tm->extension);
  EXPECT_EQ(tm->extension->textures.at(4).image, a.terrain->color) << "the terrain takes the photo layers";
  EXPECT_EQ(tm->extension->textures.at(5).image, a.terrain->nh);
  EXPECT_FALSE(app.world().try_resource<TerrainPhotoSlot>());
  EXPECT_GT(card_tiles(app.world()), 0u) << "the tuft cards come with their atlas";
  // Fetched only now, after the switch, so the materials compared are those the kit holds at the
  // end.
  const auto& kit = app.world().resource<trees::TreeKit>();
  ASSERT_TRUE(a.leaves[0] && a.bark[0]);
  const engine::Material* leaf = r.material(kit.leaf_materials[0].front());
  ASSERT_TRUE(leaf && leaf->standard.base_color_texture);
  EXPECT_EQ(leaf->standard.base_color_texture->image, a.leaves[0]->image) << "the leaves take their photo";
  const engine::Material* bark = r.material(kit.bark_materials[0]);
  ASSERT_TRUE(bark && bark->standard.normal_map_texture);
  EXPECT_EQ(bark->standard.normal_map_texture->image, a.bark[0]->second.image) << "the bark takes its photo";
}

}  // namespace
}  // namespace quorvane::scene
