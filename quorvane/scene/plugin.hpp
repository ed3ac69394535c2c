// The course scene's plugin: registers the scene's systems and resources
// (light state, graphics assets, quality presets, flag and water animation,
// lighting). It spawns nothing: `sky::spawn`, `setup_scene_assets` and
// `spawn_course` do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app.hpp"

namespace quorvane::scene {

struct ScenePlugin {
  // Bake a missing tree impostor atlas on the task pool, so the start does
  // not wait for it (the game); off, it is baked before the first frame
  // (pictures that must show it at once).
  bool impostors_on_worker = false;
  // Prepare the photo textures on the task pool: the scene starts with the
  // procedural look and switches when they arrive (the game); off, they are
  // loaded before the first frame (pictures that must show them at once).
  bool photos_on_worker = false;
  // With `photos_on_worker` off: prepare them on the task pool all the same
  // while the start and the first frame go on; they and the trees drawn with
  // them are waited for before a course is spawned (`await_start`, which
  // the app runs before it spawns one): the pictures show them as if loaded
  // before the first frame.
  bool photos_awaited = false;
  void build(engine::App& app);
};


// Frame statistics (with QUORVANE_FPS): state and one step, for tests.
struct FrameStats {
  float elapsed = 0.0f;
  std::uint32_t frames = 0;
  float worst = 0.0f;
  bool vsync_done = false;
};
// Adds one frame of `delta` seconds; gives the report line after 5 s.
std::optional<std::string> frame_stats_step(FrameStats& stats, float delta);

// Update (with QUORVANE_FPS): logs the real frame times (not the game's
// capped clock) every 5 s.
void frame_stats(engine::World& world);

}  // namespace quorvane::scene
