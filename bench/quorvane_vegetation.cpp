// Frame time of a course view with its vegetation (trees and grass) at each
// graphics preset, headless at 1280×720 (lavapipe where there is no GPU),
// for the demo course (29 trees) and for the demo course with 5 000 more
// trees; each against the same view with the vegetation taken out, measured
// in the same run. The ratios are printed at the end against their aims:
// the demo course at most 1.3 at Low and Medium and 1.6 at High and Ultra,
// the 5 000-tree forest at most 2.5 at Medium. With VEG_PASSES set, each
// view's device time per pass, draw calls, instances and hidden items are
// printed too. BM_VegetationOcclusion weighs occlusion culling while the
// camera moves the same way, against the same view without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "common/format.hpp"
#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/grass_tiles.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/settings/settings.hpp"

namespace {

using namespace quorvane;

using vegtest::demo_course;
using vegtest::forest_course;
using vegtest::to_scene;

// Every tree and grass entity: drawn with a tree kit's material, or a grass tile.
void remove_vegetation(engine::World& w) {
  std::vector<engine::MaterialHandle> kit;
  if (const auto* k = w.try_resource<scene::trees::TreeKit>()) {
    for (const auto& l : k->leaf_materials) kit.insert(kit.end(), l.begin(), l.end());
    kit.insert(kit.end(), k->bark_materials.begin(), k->bark_materials.end());
    kit.insert(kit.end(), k->bark_plain_materials.begin(), k->bark_plain_materials.end());
    kit.push_back(k->impostor_material);
  }
  std::vector<engine::Entity> gone;
  for (auto [e, mat, tile] : w.query<engine::Entity, const engine::MeshMaterial3d, engine::Opt<const scene::grass::GrassTile>>())
    if (tile || std::find(kit.begin(), kit.end(), mat.handle) != kit.end()) gone.push_back(e);
  for (engine::Entity e : gone) w.despawn(e);
}

std::map<std::pair<int, int>, std::pair<double, double>> g_results;  // (course, level) → (bare, vegetation) ms
std::map<std::pair<int, int>, std::pair<double, double>> g_indices;  // the same → indices drawn per frame

// The tee of the first hole seen from 12 m behind and 2 m up, towards the
// green, with or without the vegetation; null without Vulkan.
// With `moving`, the camera walks sideways 1.5 m a frame, back and forth over
// 30 m (its last frame no longer tells what is hidden).
std::unique_ptr<engine::App> course_view(std::shared_ptr<const Course> course, std::uint8_t level, bool vegetation,
                                         bool moving = false) {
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
  const glm::vec3 tee = to_scene(o, hole.tees.at(0).position.x, hole.tees.at(0).position.y, hole.tees.at(0).position.z);
  const glm::vec3 green = to_scene(o, hole.green.centroid.x, hole.green.centroid.y, hole.green.centroid.z);
  const glm::vec3 eye = tee + glm::vec3(0.0f, 2.0f, 0.0f) + glm::normalize(tee - green) * 12.0f;
  app->add_systems(engine::Startup,
                   engine::SystemConfig([course, o, level](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
                     scene::sky::spawn(cmd);
                     scene::setup_scene_assets(cmd, *dev->renderer);
                     scene::spawn_course(cmd, *dev->renderer, *course, o, level, nullptr, 1.0f);
                   }).after(scene::trees::setup_trees));
  const glm::vec3 side = glm::normalize(glm::cross(green - tee, glm::vec3(0, 1, 0)));
  auto frame = std::make_shared<int>(0);
  app->add_systems(engine::Update, [eye, green, side, moving, frame](
                                       engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
    const int k = moving ? (*frame)++ % 40 : 0;
    const glm::vec3 at = eye + side * (1.5f * float(k < 20 ? k : 40 - k) - 15.0f * (moving ? 1.0f : 0.0f));
    for (auto tf : cams) *tf = engine::Transform::looking_at(at, green + glm::vec3(0, 2, 0));
  });
  (void)app->run_frames(2);
  if (!vegetation) remove_vegetation(app->world());
  (void)app->run_frames(2);  // pipelines made, caches warm
  return app;
}

double frame_ms(engine::App& app) {
  const auto t0 = std::chrono::steady_clock::now();
  (void)app.run_frames(1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// With VEG_PASSES: the device time of each pass of the frame just drawn,
// its draws, instances, hidden items and the shadow casters of each cascade
// drawn again, and the clusters of big meshes left out by the camera and by
// the cascades.
void print_passes(engine::App& app, int which, int level, double ms) {
  const auto& st = app.world().resource<engine::RenderDevice>().renderer->stats();
  std::fprintf(stderr, "passes %d/%d %.0f ms:", which, level, ms);
  for (const auto& [n, t] : st.passes) std::fprintf(stderr, " %s=%.1f", n.c_str(), t);
  std::fprintf(stderr,
               " prepare=%.1f submit=%.1f draws=%u instances=%u occluded=%zu indices=%.2fM casters=%u/%u/%u/%u"
               " culled-clusters=%u shadow-culled-clusters=%u\n",
               st.prepare_seconds * 1e3, st.submit_seconds * 1e3, st.draw_calls, st.instances,
               st.occluded_items.size(), double(st.camera_indices) / 1e6, st.shadow_casters[0], st.shadow_casters[1],
               st.shadow_casters[2], st.shadow_casters[3], st.culled_clusters, st.shadow_culled_clusters);
}

// The bare view and the view with vegetation are both kept open and drawn
// in turn, so that a machine whose load changes slows both alike.
void BM_VegetationFrame(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const auto level = static_cast<std::uint8_t>(state.range(1));
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto course = std::make_shared<const Course>(which == 0 ? demo_course() : forest_course(5000));
  auto bare = course_view(course, level, false);
  auto with = course_view(course, level, true);
  if (!bare || !with) {
    state.SkipWithError("pas de Vulkan");
    return;
  }
  // The views measured, for a look.
  for (auto [app, tag] : {std::pair{bare.get(), 0}, std::pair{with.get(), 1}}) {
    app->world().resource_mut<engine::Screenshots>().save_to_disk(
        std::filesystem::temp_directory_path() /
        ("quorvane_veg_bench_" + std::to_string(which) + "_" + std::to_string(level) + "_" + std::to_string(tag) + ".png"));
    (void)app->run_frames(1);
  }
  std::vector<double> bare_ms, with_ms;
  for (auto _ : state) {
    bare_ms.push_back(frame_ms(*bare));
    with_ms.push_back(frame_ms(*with));
    if (std::getenv("VEG_PASSES")) print_passes(*with, which, level, with_ms.back());
  }
  // Indices drawn: a figure the machine's load does not blur.
  const auto indices = [](engine::App& app) {
    return double(app.world().resource<engine::RenderDevice>().renderer->stats().camera_indices);
  };
  if (std::getenv("VEG_PASSES")) print_passes(*bare, which, level, bare_ms.back());
  const double b = median(bare_ms), v = median(with_ms);
  g_results[{which, level}] = {b, v};
  g_indices[{which, level}] = {indices(*bare), indices(*with)};
  state.counters["bare_ms"] = b;
  state.counters["vegetation_ms"] = v;
  state.counters["ratio"] = v / b;
}

std::map<std::pair<int, int>, std::pair<double, double>> g_moving;  // (course, level) → (off, on) ms

// Occlusion culling with a camera walking sideways against the same view
// without it, both with the vegetation, drawn in turn.
void BM_VegetationOcclusion(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const auto level = static_cast<std::uint8_t>(state.range(1));
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto course = std::make_shared<const Course>(which == 0 ? demo_course() : forest_course(5000));
  auto off = course_view(course, level, true, true);
  auto on = course_view(course, level, true, true);
  if (!off || !on) {
    state.SkipWithError("pas de Vulkan");
    return;
  }
  for (auto [app, value] : {std::pair{off.get(), false}, std::pair{on.get(), true}}) {
    engine::Renderer& r = *app->world().resource_mut<engine::RenderDevice>().renderer;
    engine::RenderQuality q = r.quality();
    q.occlusion_culling = value;
    r.set_quality(q);
    (void)app->run_frames(2);
  }
  std::vector<double> off_ms, on_ms;
  for (auto _ : state) {
    off_ms.push_back(frame_ms(*off));
    on_ms.push_back(frame_ms(*on));
  }
  const double a = median(off_ms), b = median(on_ms);
  g_moving[{which, level}] = {a, b};
  state.counters["off_ms"] = a;
  state.counters["on_ms"] = b;
  state.counters["ratio"] = b / a;
}

BENCHMARK(BM_VegetationOcclusion)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"forest", "level"})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_VegetationFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"forest", "level"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[4] = {"Bas", "Moyen", "Élevé", "Ultra"};
  std::printf("\nrapport végétation / vue nue (médianes, ms)\n");
  for (const auto& [key, v] : g_results) {
    if (v.first <= 0.0 || v.second <= 0.0) continue;
    // The aims: the demo course 1.3 at Low and Medium, 1.6 above; the
    // forest 2.5 at Medium (none at the other levels).
    const double aim = key.first == 0 ? (key.second <= 1 ? 1.3 : 1.6) : (key.second == 1 ? 2.5 : 0.0);
    const double ratio = v.second / v.first;
    std::string verdict;
    if (aim > 0.0) {
      verdict = common::format("  (but ≤ {:.1} : {})", aim, ratio <= aim ? "tenu" : "manqué");
      std::replace(verdict.begin(), verdict.end(), '.', ',');
    }
    const auto& n = g_indices[key];
    std::printf("%-28s %-6s nu %8.1f  végétation %8.1f  rapport %.2f%s  indices %.2f M / %.2f M\n",
                key.first == 0 ? "démo (29 arbres)" : "forêt (5 029 arbres)", names[key.second], v.first, v.second,
                ratio, verdict.c_str(), n.first / 1e6, n.second / 1e6);
  }
  if (!g_moving.empty())
    std::printf("\ncaméra mobile, élimination des objets cachés avec ÷ sans (médianes, ms ; végétation présente)\n");
  for (const auto& [key, v] : g_moving) {
    if (v.first <= 0.0 || v.second <= 0.0) continue;
    std::printf("%-28s %-6s sans %8.1f  avec %8.1f  rapport %.2f\n",
                key.first == 0 ? "démo (29 arbres)" : "forêt (5 029 arbres)", names[key.second], v.first, v.second,
                v.second / v.first);
  }
  return 0;
}
