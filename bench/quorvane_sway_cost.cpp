// What the swaying vegetation's own shadow and motion stages cost: the demo
// course's first tee, headless at 1280×720, at "Bas" and "Élevé", drawn by
// two apps in turn, one as the game draws it and one whose materials have
// those stages taken out (still shadows, motion with the camera only).
// Measured without temporal anti-aliasing (the shadow stage alone) and with
// it (QUORVANE_DEBUG=taa: shadows and the motion of leaves and grass). The
// ratios of the medians are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/settings/settings.hpp"

namespace {

using namespace quorvane;

// Every drawn material's swaying shadow and motion stages taken out.
void still_stages(engine::World& w) {
  auto& dev = w.resource_mut<engine::RenderDevice>();
  // Several entities can share one material, so the handles already handled are remembered and
  // each material is rewritten once, however many meshes draw it.
  std::vector<engine::MaterialHandle> done;
  for (auto [e, mat] : w.query<engine::Entity, const engine::MeshMaterial3d>()) {
    if (std::find(done.begin(), done.end(), mat.handle) != done.end()) continue;
    done.push_back(mat.handle);
    const engine::Material* current = dev.renderer->material(mat.handle);
    // A material without an extension carries no stages of its own to remove and stays as it is.
    if (!current || !current->extension) continue;
    // The renderer hands out a const pointer, so the change is made on a copy and given back under
    // the same handle; the entities need no update.
    engine::Material m = *current;
    m.extension->shadow_vertex_spirv = {};
    m.extension->motion_vertex_spirv = {};
    (void)dev.renderer->set_material(mat.handle, m);
  }
}

// Builds one headless app at the first tee and runs five frames before returning it, so loading
// and first-use work fall outside the timed loop. Returns null when no renderer could be made.
std::unique_ptr<engine::App> tee_view(std::shared_ptr<const Course> course, std::uint8_t level, bool swaying) {
  auto app = std::make_unique<engine::App>();
  engine::RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = 1280;
  rp.window.height = 720;
  rp.gui = false;
  Settings settings;
  settings.graphics = static_cast<GraphicsQuality>(level);
  app->insert_resource(settings);
  app->add_plugins(engine::HeadlessPlugins{}, rp, scene::ScenePlugin{});
  if (!app->world().resource<engine::RenderDevice>().renderer) return nullptr;
  const Origin o = scene::course_origin(*course);
  const auto& hole = course->package.holes.at(0);
  const glm::vec3 tee =
      vegtest::to_scene(o, hole.tees.at(0).position.x, hole.tees.at(0).position.y, hole.tees.at(0).position.z);
  const glm::vec3 green =
      vegtest::to_scene(o, hole.green.centroid.x, hole.green.centroid.y, hole.green.centroid.z);
  // Twelve units behind the tee on the line from the green, and two up: with the tee at (0, 0, 0)
  // and the green at (0, 0, -380) the eye is at (0, 2, 12).
  const glm::vec3 eye = tee + glm::vec3(0.0f, 2.0f, 0.0f) + glm::normalize(tee - green) * 12.0f;
  // The lambda holds its own share of the course, so the data outlives this function. Spawning is
  // ordered after the tree setup system.
  app->add_systems(engine::Startup,
                   engine::SystemConfig([course, o, level](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
                     scene::sky::spawn(cmd);
                     scene::setup_scene_assets(cmd, *dev->renderer);
                     scene::spawn_course(cmd, *dev->renderer, *course, o, level, nullptr, 1.0f);
                   }).after(scene::trees::setup_trees));
  app->add_systems(engine::Update, [eye, green](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
    for (auto tf : cams) *tf = engine::Transform::looking_at(eye, green + glm::vec3(0, 2, 0));
  });
  (void)app->run_frames(2);
  // This must follow the first frames: the course's meshes are spawned by a Startup system, and
  // before it has run the query would find none of their materials.
  if (!swaying) still_stages(app->world());
  (void)app->run_frames(3);  // pipelines made, histories filled
  return app;
}

// Wall-clock time of one whole frame, waiting included, not CPU time alone.
double frame_ms(engine::App& app) {
  const auto t0 = std::chrono::steady_clock::now();
  (void)app.run_frames(1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy because nth_element reorders it. The input must not be empty; nine samples give
// index 4, the fifth smallest, and an even count gives the upper of the two middle values.
double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Result {
  double still, swaying;
};
// Filled by each case that completes and read by main after the run. The map's key order puts each
// plain case just before its anti-aliased one.
std::map<std::string, Result> g_results;

void BM_SwayStages(benchmark::State& state, const char* name, std::uint8_t level, bool taa) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The variable is set or cleared before either app is built, so both see the same value and a
  // setting from an earlier case or the caller's shell does not carry over.
  if (taa)
    ::setenv("QUORVANE_DEBUG", "taa", 1);
  else
    ::unsetenv("QUORVANE_DEBUG");
  auto course = std::make_shared<const Course>(vegtest::demo_course());
  auto still = tee_view(course, level, false);
  auto swaying = tee_view(course, level, true);
  if (!still || !swaying) {
    state.SkipWithError("pas de Vulkan");
    return;
  }
  std::vector<double> still_ms, swaying_ms;
  // Each iteration draws one frame of each app, so a change in machine load weighs on both alike.
  // The time the library reports is therefore for the pair; the counters hold the separate
  // medians.
  for (auto _ : state) {
    still_ms.push_back(frame_ms(*still));
    swaying_ms.push_back(frame_ms(*swaying));
  }
  const Result r{median(still_ms), median(swaying_ms)};
  g_results[name] = r;
  state.counters["still_ms"] = r.still;
  state.counters["swaying_ms"] = r.swaying;
  // Above 1 is the extra cost of the stages: 10.5 ms against 10.0 ms gives 1.05, or 5% more.
  state.counters["ratio"] = r.swaying / r.still;
}

// The iteration count is fixed, so each median comes from nine frames per app.
BENCHMARK_CAPTURE(BM_SwayStages, Bas, "Bas", 0, false)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SwayStages, Eleve, "Élevé", 2, false)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SwayStages, BasTaa, "Bas, anticrénelage temporel", 0, true)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SwayStages, EleveTaa, "Élevé, anticrénelage temporel", 2, true)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nOmbres et mouvement des végétaux balancés / immobiles (médianes, images alternées, 1280×720)\n");
  // A skipped or filtered-out case left no entry and gets no line here.
  for (const auto& [name, r] : g_results)
    std::printf("%s : %.1f ms / %.1f ms = %.3f\n", name.c_str(), r.swaying, r.still, r.swaying / r.still);
  return 0;
}
