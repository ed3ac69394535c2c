// Time to the first frame of the demo course (headless, 1280×720, "Élevé"),
// from an empty app to one drawn frame: the tree impostor atlas baked before
// the first frame with an empty cache (the reference), baked on the task pool
// with an empty cache, and read from a warm cache. Measured interleaved in
// one run; the medians' ratios to the reference are printed at the end. The
// driver's shader cache is shared by every start so it does not blur them.
// The impostor atlas alone, baked against read from the cache, is measured
// the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/impostor_cache.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/settings/settings.hpp"

namespace {

using namespace quorvane;
namespace fs = std::filesystem;

// Milliseconds from nothing to one drawn frame with XDG_CACHE_HOME at
// `cache`; negative without Vulkan.
double first_frame_ms(std::shared_ptr<const Course> course, const fs::path& cache, bool on_worker) {
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const auto t0 = std::chrono::steady_clock::now();
  engine::App app;
  engine::RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = 1280;
  rp.window.height = 720;
  rp.gui = false;
  Settings settings;
  settings.graphics = GraphicsQuality::High;
  app.insert_resource(settings);
  app.add_plugins(engine::HeadlessPlugins{}, rp, scene::ScenePlugin{.impostors_on_worker = on_worker});
  if (!app.world().resource<engine::RenderDevice>().renderer) return -1.0;
  const Origin o = scene::course_origin(*course);
  app.add_systems(engine::Startup,
                  engine::SystemConfig([course, o](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
                    scene::sky::spawn(cmd);
                    scene::setup_scene_assets(cmd, *dev->renderer);
                    scene::spawn_course(cmd, *dev->renderer, *course, o, 2, nullptr, 1.0f);
                  }).after(scene::trees::setup_trees));
  (void)app.run_frames(1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::vector<double> g_cold, g_worker, g_warm;

void BM_FirstFrame(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path root = fs::temp_directory_path() / ("quorvane_impostor_bench_" + std::to_string(::getpid()));
  const fs::path warm = root / "warm", cold = root / "cold";
  fs::remove_all(root);
  // The driver keeps its compiled shaders under XDG_CACHE_HOME too: one
  // shader cache for every start, warmed by the first, so that only the
  // impostor cache differs between the starts compared.
  fs::create_directories(root / "mesa");
  ::setenv("MESA_SHADER_CACHE_DIR", (root / "mesa").c_str(), 1);
  auto course = std::make_shared<const Course>(vegtest::demo_course());
  if (first_frame_ms(course, warm, false) < 0) {  // fills the warm cache
    state.SkipWithError("pas de Vulkan");
    return;
  }
  for (auto _ : state) {
    fs::remove_all(cold);
    g_cold.push_back(first_frame_ms(course, cold, false));
    fs::remove_all(cold);
    g_worker.push_back(first_frame_ms(course, cold, true));
    g_warm.push_back(first_frame_ms(course, warm, false));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_FirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond);

std::vector<double> g_atlas_cold, g_atlas_warm;

// The impostor atlas alone (no device): baked with an empty cache against
// read from a warm one, the key's hashing included in both.
void BM_ImpostorAtlas(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("quorvane_impostor_atlas_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const scene::trees::KitPictures pics = scene::trees::paint_kit_pictures();
  const scene::trees::SpeciesPhotos photos;
  (void)scene::trees::load_or_bake_impostors(pics, photos, root / "warm", nullptr);
  const auto ms = [](auto f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    fs::remove_all(root / "cold");
    g_atlas_cold.push_back(ms([&] { benchmark::DoNotOptimize(scene::trees::load_or_bake_impostors(pics, photos, root / "cold", nullptr)); }));
    g_atlas_warm.push_back(ms([&] { benchmark::DoNotOptimize(scene::trees::load_or_bake_impostors(pics, photos, root / "warm", nullptr)); }));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_ImpostorAtlas)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_atlas_cold.empty())
    std::printf("atlas des imposteurs, médianes : cuit %.0f ms ; lu en cache %.0f ms (%.2f×)\n", median(g_atlas_cold),
                median(g_atlas_warm), median(g_atlas_warm) / median(g_atlas_cold));
  if (g_cold.empty()) return 0;
  const double cold = median(g_cold);
  std::printf("premier rendu, médianes : cache vide %.0f ms ; bake sur un fil de travail %.0f ms (%.2f×) ; cache chaud %.0f ms (%.2f×)\n",
              cold, median(g_worker), median(g_worker) / cold, median(g_warm), median(g_warm) / cold);
  return 0;
}
