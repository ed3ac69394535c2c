/*
 * Wires the scene's systems into the app's schedule and measures frame times. `ScenePlugin::build`
 * copies its three switches into mode resources and registers systems, some with a fixed order:
 * assets before trees, photos before impostors, camera followers before transform propagation.
 * `frame_stats` is registered only if QUORVANE_FPS is set when `build` runs; it passes the real
 * frame delta to `frame_stats_step`, whose sums live in the `FrameStats` resource between frames.
 */
#include "quorvane/scene/plugin.hpp"

#include <cmath>
#include <cstdlib>

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "quorvane/files/assets_root.hpp"
#include "quorvane/scene/awaited_start.hpp"
#include "quorvane/scene/clouds.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/grass_spawn.hpp"
#include "quorvane/scene/tree_planting.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/scene/photo_switch.hpp"
#include "quorvane/scene/materials.hpp"
#include "quorvane/scene/props.hpp"
#include "quorvane/scene/quality.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::scene {


std::optional<std::string> frame_stats_step(FrameStats& s, float delta) {
  // A broken clock reading (NaN) counts as a frame but adds no time.
  if (std::isfinite(delta)) s.elapsed += delta;
  s.frames += 1;
  if (delta > s.worst) s.worst = delta;
  if (s.elapsed < 5.0f) return std::nullopt;
  // At least one frame has been counted and `elapsed` is 5 s or more here, so neither division
  // meets a zero: 300 frames in 5 s give 16.67 ms and 60 images per second.
  const float mean = s.elapsed / static_cast<float>(s.frames) * 1000.0f;
  std::string line = common::format("rendu : {:.2} ms/image en moyenne ({:.0} i/s), pire {:.1} ms", mean,
                                    1000.0f / mean, s.worst * 1000.0f);
  s.elapsed = 0.0f;
  s.frames = 0;
  s.worst = 0.0f;
  return line;
}

void frame_stats(engine::World& world) {
  auto& stats = world.init_resource<FrameStats>();
  // Tried each frame until a window that is not headless exists, then not again. With vsync on,
  // the times would show the screen's refresh rather than the cost of a frame.
  if (!stats.vsync_done) {
    if (auto* window = world.try_resource_mut<engine::Window>(); window && !window->headless) {
      window->present_mode = engine::PresentMode::AutoNoVsync;
      stats.vsync_done = true;
    }
  }
  const auto* time = world.try_resource<engine::Time>();
  if (!time) return;
  if (auto line = frame_stats_step(stats, time->real_delta()))
    if (const auto* log = world.try_resource<engine::Log>()) log->info(*line);
}

void ScenePlugin::build(engine::App& app) {
  app.insert_resource(trees::ImpostorBakeMode{impostors_on_worker});
  app.add_systems(engine::Startup, engine::chain(gfx::load_assets, start_trees));
  app.insert_resource(gfx::PhotoLoadMode{photos_on_worker, photos_awaited});
  app.add_systems(engine::Update, receive_photos);
  // When photos and impostors arrive in the same frame, the photo switch is done first.
  app.add_systems(engine::Update, engine::SystemConfig(trees::receive_impostors).after(receive_photos));
  app.add_systems(engine::Update, gfx::apply_quality);
  app.add_systems(engine::Update, trees::update_wind);
  app.add_systems(engine::Update, treemodels::update_wind);
  app.add_systems(engine::Update, treemodels::stream);
  app.add_systems(engine::Update, props::animate_flag);
  app.add_systems(engine::Update, animate_water);
  // Before propagation, so that a Transform written here reaches the global transforms in the same
  // frame.
  app.add_systems(engine::PostUpdate, engine::SystemConfig(clouds::follow_camera).before(engine::propagate_transforms));
  app.add_systems(engine::PostUpdate, engine::SystemConfig(grass::follow_camera).before(engine::propagate_transforms));
  app.add_systems(engine::PostUpdate, engine::SystemConfig(grass::ball_clearing).after(engine::propagate_transforms));
  app.init_resource<gfx::Quality>();
  app.insert_resource(sky::default_lighting());
  app.add_systems(engine::Startup, sky::warn_unusable_hour);
  app.add_systems(engine::Update, sky::apply_lighting);
  if (std::getenv("QUORVANE_FPS")) app.add_systems(engine::Update, frame_stats);
}

}  // namespace quorvane::scene
