// A run taking pictures: the photo textures are prepared on the task pool
// while the start and the first frames go on, and are in place, with the
// trees drawn with them, once await_start ran, before any course is spawned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "quorvane/scene/awaited_start.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/tests/headless_render.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::scene {
namespace {

using quorvane::testing::ScopedEnv;
using quorvane::testing::TempDir;

// A folder of photo textures the start finds, an empty cache and no debug
// words, for one test.
struct PhotoFolder {
  TempDir assets, cache;
  ScopedEnv root, xdg, debug;
  PhotoFolder()
      : root("QUORVANE_ASSETS", (vegtest::write_asset_folder(assets.path), assets.path.string())),
        xdg("XDG_CACHE_HOME", cache.path.string()),
        debug("QUORVANE_DEBUG", "") {}
};

TEST(SceneAwaitedStart, PhotosAndTreesWaitForTheFirstCourseNotForTheFirstFrame) {
  const PhotoFolder photos;

  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(64, 64),
                  ScenePlugin{.impostors_on_worker = true, .photos_awaited = true});
  if (!app.world().resource<engine::RenderDevice>().renderer) GTEST_SKIP() << "pas de Vulkan";
  vegtest::Collect c;
  app.world().insert_resource(c.log);
  Settings settings;
  settings.graphics = GraphicsQuality::Medium;
  app.insert_resource(settings);

  // Frames go by without them: they are neither waited for nor switched in.
  (void)app.run_frames(3);
  engine::World& w = app.world();
  const auto* pending = w.try_resource<gfx::PendingPhotos>();
  ASSERT_TRUE(pending) << "the photos are prepared on the task pool";
  EXPECT_TRUE(pending->awaited);
  EXPECT_TRUE(w.try_resource<TreesAwaitPhotos>()) << "the trees wait for the photos they are drawn with";
  EXPECT_FALSE(w.try_resource<trees::TreeKit>());
  ASSERT_TRUE(w.try_resource<gfx::GfxAssets>());
  EXPECT_FALSE(w.resource<gfx::GfxAssets>().terrain);

  // Before the first course: all of it, as if loaded before the first frame.
  await_start(w);
  EXPECT_FALSE(w.try_resource<gfx::PendingPhotos>());
  EXPECT_FALSE(w.try_resource<TreesAwaitPhotos>());
  EXPECT_TRUE(c.saw("textures photo chargées depuis"));
  const auto& a = w.resource<gfx::GfxAssets>();
  ASSERT_TRUE(a.terrain);
  if (!w.try_resource<trees::TreeKit>()) GTEST_SKIP() << "modèles photographiés : pas de kit procédural";
  const auto& kit = w.resource<trees::TreeKit>();
  const engine::Renderer& r = *w.resource<engine::RenderDevice>().renderer;
  ASSERT_TRUE(a.leaves[0] && a.bark[0]);
  const engine::Material* leaf = r.material(kit.leaf_materials[0].front());
  ASSERT_TRUE(leaf && leaf->standard.base_color_texture);
  EXPECT_EQ(leaf->standard.base_color_texture->image, a.leaves[0]->image) << "the kit is built with the photos";
  const engine::Material* bark = r.material(kit.bark_materials[0]);
  ASSERT_TRUE(bark && bark->standard.normal_map_texture);
  EXPECT_EQ(bark->standard.normal_map_texture->image, a.bark[0]->second.image);

  // Once done, it does nothing: the kit is not built again.
  const engine::MaterialHandle first_leaf = kit.leaf_materials[0].front();
  await_start(w);
  (void)app.run_frames(1);
  EXPECT_EQ(w.resource<trees::TreeKit>().leaf_materials[0].front(), first_leaf);
}

TEST(SceneAwaitedStart, WithoutAwaitedPhotosTheTreesStartAtOnce) {
  const PhotoFolder photos;

  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(64, 64), ScenePlugin{.impostors_on_worker = true});
  if (!app.world().resource<engine::RenderDevice>().renderer) GTEST_SKIP() << "pas de Vulkan";
  (void)app.run_frames(1);
  engine::World& w = app.world();
  EXPECT_FALSE(w.try_resource<gfx::PendingPhotos>()) << "loaded before the first frame";
  EXPECT_FALSE(w.try_resource<TreesAwaitPhotos>());
  ASSERT_TRUE(w.try_resource<gfx::GfxAssets>());
  EXPECT_TRUE(w.resource<gfx::GfxAssets>().terrain);
  await_start(w);  // nothing waits: nothing happens
  EXPECT_TRUE(w.resource<gfx::GfxAssets>().terrain);
}

}  // namespace
}  // namespace quorvane::scene
