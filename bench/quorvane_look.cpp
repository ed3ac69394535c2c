// The course's look with the real photo textures against the procedural
// look: the first frame (start-up systems, the course's spawn, the
// pipelines; the photo textures load on a worker meanwhile, as in the game)
// and the steady frame time once they arrived, demo course
// from behind the first tee, 1280×720, at every preset. Both looks are
// built and drawn in turn, repetition after repetition, in one run, so that
// the machine's changing load weighs on both alike; the medians and their
// ratios (photo / procedural) are printed at the end. Each look keeps its
// own cache folder, so both start from the same state.
//
//   build/bench/bench_quorvane_look
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/settings/settings.hpp"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;

struct Medians {
  double first_ms = 0, frame_ms = 0;
  bool photo_layers = false;
};
std::map<std::string, Medians> g_results;  // by "<level>/<look>"

glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {float(x - o.x), float(z - o.z), float(-(y - o.y))};
}

struct Scene {
  std::unique_ptr<engine::App> app;
  glm::vec3 eye{0.0f}, target{0.0f};
  std::string error;
};

// The demo course behind its first tee at `level`; the photo textures are
// loaded by the scene plug-in's start-up unless `procedural` (the debug
// word that the game itself offers for that).
Scene make_scene(const std::shared_ptr<Course>& course, std::uint8_t level) {
  Scene s;
  const Origin origin = scene::course_origin(*course);
  const auto& hole = course->package.holes.at(0);
  const auto& tp = hole.tees.at(0).position;
  const auto& gc = hole.green.centroid;
  const glm::vec3 tee = to_scene(origin, tp.x, tp.y, course->height_at(tp.x, tp.y));
  const glm::vec3 green = to_scene(origin, gc.x, gc.y, course->height_at(gc.x, gc.y));
  const glm::vec3 back = glm::normalize(glm::vec3(tee.x - green.x, 0.0f, tee.z - green.z));
  s.eye = tee + back * 6.0f + glm::vec3(0, 1.7f, 0);
  s.target = green;
  s.app = std::make_unique<engine::App>();
  engine::RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = 1280;
  rp.window.height = 720;
  rp.gui = false;
  s.app->add_plugins(engine::HeadlessPlugins{}, rp, scene::ScenePlugin{.impostors_on_worker = true, .photos_on_worker = true});
  if (!s.app->world().resource<engine::RenderDevice>().renderer) {
    s.error = s.app->world().resource<engine::RenderDevice>().error;
    return s;
  }
  Settings settings;
  settings.graphics = GraphicsQuality(level);
  s.app->insert_resource(settings);
  s.app->add_systems(engine::Startup, [course, origin, level](engine::Commands cmd,
                                                               engine::ResMut<engine::RenderDevice> dev,
                                                               engine::OptRes<scene::gfx::GfxAssets> assets) {
    scene::sky::spawn(cmd);
    scene::setup_scene_assets(cmd, *dev->renderer);
    scene::spawn_course(cmd, *dev->renderer, *course, origin, level, assets ? &*assets : nullptr, 16.0f);
  });
  const glm::vec3 eye = s.eye, target = s.target;
  s.app->add_systems(engine::Update, [eye, target](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
    for (auto tf : cams) *tf = engine::Transform::looking_at(eye, target);
  });
  return s;
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

const char* k_levels[4] = {"Bas", "Moyen", "Eleve", "Ultra"};

void BM_LookFrames(benchmark::State& state) {
  const auto level = std::uint8_t(state.range(0));
  const int repetitions = 3, frames = 8;
  auto loaded = course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "assets/courses/trois-chenes");
  if (!loaded) {
    state.SkipWithError(loaded.error().detailed().c_str());
    return;
  }
  auto course = std::make_shared<Course>(std::move(*loaded));
  const char* saved_debug = std::getenv("QUORVANE_DEBUG");
  const std::string saved = saved_debug ? saved_debug : "";
  const std::filesystem::path cache_root = std::filesystem::temp_directory_path() / "bench_quorvane_look";
  std::filesystem::remove_all(cache_root);
  for (const char* look : {"photo", "procedural"}) std::filesystem::create_directories(cache_root / look);
  std::vector<double> first[2], frame[2];
  bool photo_layers[2] = {false, false};
  for (auto _ : state) {
    for (int rep = 0; rep < repetitions; ++rep) {
      Scene scenes[2];
      // Alternate which look starts first, so neither always meets a warm cache.
      for (int k = 0; k < 2; ++k) {
        const int look = (k + rep) % 2;  // 0 photo, 1 procedural
        // Each look its own cache folder (tree impostors, the driver's
        // shaders): the first repetition fills both, the others start warm
        // alike, as a player's second start does.
        ::setenv("XDG_CACHE_HOME", (cache_root / (look == 0 ? "photo" : "procedural")).c_str(), 1);
        if (look == 1) ::setenv("QUORVANE_DEBUG", "noassets", 1);
        else if (saved_debug) ::setenv("QUORVANE_DEBUG", saved.c_str(), 1);
        else ::unsetenv("QUORVANE_DEBUG");
        const auto t0 = Clock::now();
        scenes[look] = make_scene(course, level);
        if (!scenes[look].app) {
          state.SkipWithError(scenes[look].error.c_str());
          return;
        }
        scenes[look].app->update();
        first[look].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (saved_debug) ::setenv("QUORVANE_DEBUG", saved.c_str(), 1);
      else ::unsetenv("QUORVANE_DEBUG");
      // The steady frames are those after the photo textures and the
      // impostors arrived from their workers, as in a round.
      for (int look = 0; look < 2; ++look) {
        engine::World& w = scenes[look].app->world();
        while (w.try_resource<scene::gfx::PendingPhotos>() || w.try_resource<scene::trees::PendingImpostors>())
          scenes[look].app->update();
        const auto* a = w.try_resource<scene::gfx::GfxAssets>();
        photo_layers[look] = a && a->terrain.has_value();
      }
      for (int look = 0; look < 2; ++look)
        for (int i = 0; i < 2; ++i) scenes[look].app->update();  // pipelines, first shadow layers
      for (int f = 0; f < frames; ++f)
        for (int look = 0; look < 2; ++look) {
          const auto t0 = Clock::now();
          scenes[look].app->update();
          frame[look].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
  }
  std::filesystem::remove_all(cache_root);
  for (int look = 0; look < 2; ++look) {
    const std::string name = std::string(k_levels[level]) + (look == 0 ? "/photo" : "/procedural");
    g_results[name] = {median(first[look]), median(frame[look]), photo_layers[look]};
    state.counters[name + "_first_ms"] = g_results[name].first_ms;
    state.counters[name + "_frame_ms"] = g_results[name].frame_ms;
  }
}
BENCHMARK(BM_LookFrames)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

void print_ratios() {
  std::printf("\nTextures photo / rendu procédural (médianes, même exécution ; objectif ≤ 1,1)\n");
  for (const char* level : k_levels) {
    auto p = g_results.find(std::string(level) + "/photo");
    auto q = g_results.find(std::string(level) + "/procedural");
    if (p == g_results.end() || q == g_results.end()) continue;
    std::printf("%-6s première image %7.0f / %7.0f ms = %.2f   image %6.1f / %6.1f ms = %.2f%s\n", level,
                p->second.first_ms, q->second.first_ms, p->second.first_ms / q->second.first_ms, p->second.frame_ms,
                q->second.frame_ms, p->second.frame_ms / q->second.frame_ms,
                p->second.photo_layers ? "" : "   (textures photo absentes : les deux sont procéduraux)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The textures the build made (build/assets), unless QUORVANE_ASSETS names others.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !std::getenv("QUORVANE_ASSETS") && std::filesystem::is_directory(exe.parent_path().parent_path() / "assets/textures", ec))
    ::setenv("QUORVANE_ASSETS", (exe.parent_path().parent_path() / "assets").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  print_ratios();
  benchmark::Shutdown();
  return 0;
}
