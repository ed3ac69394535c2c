// The game's start with an empty impostor cache: the atlas is baked on the
// task pool while frames go on, the impostor material shows nothing until
// it arrives and then takes it; the next start reads the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "quorvane/scene/impostor_cache.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/scene/tests/headless_render.hpp"

namespace quorvane::scene::trees {
namespace {

using quorvane::testing::TempDir;

// Points XDG_CACHE_HOME at a folder for as long as the object lives, then puts the old state back.
// The variable belongs to the whole process, so the object must exist before a scene starts and
// outlive it.
class CacheHome {
 public:
  explicit CacheHome(const std::filesystem::path& p) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* v = std::getenv("XDG_CACHE_HOME")) old_ = v;
    ::setenv("XDG_CACHE_HOME", p.c_str(), 1);
  }
  ~CacheHome() {
    if (old_) ::setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
  }

 private:
  // Empty means the variable was not set, which is not the same as set to an empty text: the
  // destructor then removes it.
  std::optional<std::string> old_;
};

struct Start {
  std::unique_ptr<engine::App> app;
  std::shared_ptr<std::vector<std::string>> messages = std::make_shared<std::vector<std::string>>();
  bool pending_after_startup = false;
  bool logged(std::string_view text) const {
    for (const auto& m : *messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  // Looks the material up afresh at each call, because the arrival of the bake changes its
  // texture. Needs a TreeKit in the world; without a material or a base texture it gives nothing.
  std::optional<engine::ImageHandle> impostor_image() const {
    const auto& kit = app->world().resource<TreeKit>();
    const engine::Material* m = app->world().resource<engine::RenderDevice>().renderer->material(kit.impostor_material);
    if (!m || !m->standard.base_color_texture) return std::nullopt;
    return m->standard.base_color_texture->image;
  }
};

// The scene plugin as the game adds it, headless; no app without Vulkan.
Start start_game_scene() {
  Start s;
  s.app = std::make_unique<engine::App>();
  s.app->add_plugins(engine::HeadlessPlugins{}, headless_render(64, 64), ScenePlugin{.impostors_on_worker = true});
  if (!s.app->world().resource<engine::RenderDevice>().renderer) {
    s.app.reset();
    return s;
  }
  // Set up after the plugins and before the first frame, so the messages of the startup systems
  // are collected.
  auto& log = s.app->world().resource_mut<engine::Log>();
  log.set_level(engine::LogLevel::Debug);
  log.set_sink([m = s.messages](const engine::LogRecord& r) { m->push_back(r.message); });
  // Points into the local s, so the startup system has to write through it before s is returned;
  // run_frames(1) below sees to that. Ordering it after setup_trees matters too: run earlier, it
  // would find no PendingImpostors even when a bake is about to start.
  bool* pending = &s.pending_after_startup;
  s.app->add_systems(engine::Startup, engine::SystemConfig([pending](engine::World& w) {
                                        *pending = w.try_resource<PendingImpostors>() != nullptr;
                                      }).after(setup_trees));
  (void)s.app->run_frames(1);
  return s;
}

TEST(SceneVegImpostorWorker, BakedOnTheTaskPoolThenReadFromTheCache) {
  TempDir dir;
  CacheHome cache(dir.path);
  Start first = start_game_scene();
  if (!first.app) GTEST_SKIP() << "pas de Vulkan";
  // Without a TreeKit there is no impostor material to look at, and impostor_image needs the kit.
  if (!first.app->world().try_resource<TreeKit>()) GTEST_SKIP() << "modèles photographiés : pas de kit procédural";
  ASSERT_TRUE(first.pending_after_startup) << "an empty cache is baked on a worker, not before the first frame";
  const auto placeholder = first.impostor_image();
  ASSERT_TRUE(placeholder);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Frames must go on during the wait, as the finished atlas is taken up by the running app. The
  // pause leaves the worker time, and the deadline turns a bake that does not arrive into a
  // failure instead of an endless loop.
  while (first.app->world().try_resource<PendingImpostors>() && std::chrono::steady_clock::now() < deadline) {
    (void)first.app->run_frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(first.app->world().try_resource<PendingImpostors>()) << "the bake never arrived";
  EXPECT_TRUE(first.logged("imposteurs cuits : 1536×768 px"));
  const auto baked = first.impostor_image();
  ASSERT_TRUE(baked);
  EXPECT_NE(baked->id, placeholder->id) << "the material takes the baked atlas";
  // The cache lies in the quorvane folder under XDG_CACHE_HOME, and one start leaves one atlas
  // there.
  EXPECT_EQ(impostor_cache_files(dir.path / "quorvane").size(), 1u);

  Start second = start_game_scene();
  // Asserted, not skipped: the first start has already shown that Vulkan is there.
  ASSERT_TRUE(second.app);
  // A hit is settled during startup, so no pending bake may be seen right after setup_trees, nor
  // after the first frame.
  EXPECT_FALSE(second.pending_after_startup);
  EXPECT_FALSE(second.app->world().try_resource<PendingImpostors>());
  EXPECT_FALSE(second.logged("imposteurs cuits")) << "a warm cache bakes nothing";
  EXPECT_TRUE(second.logged("imposteurs lus en cache"));
}

}  // namespace
}  // namespace quorvane::scene::trees
