// Frame time of the demo course's scene at each graphics level, 1280×720,
// through the game's scene plugin (headless on lavapipe; with DISPLAY set,
// in a real window, e.g. under xvfb-run). The levels are drawn in turn, frame
// by frame, in one run. Per case: the median frame, the
// game's own CPU time per frame (everything outside the driver's submit and
// wait), the renderer's part of it (uniforms, culling, command recording),
// the driver's time, and the peak memory of the process so far. A still
// camera shows the steady state with kept shadow layers; a moving one the
// cost of redrawing them. At the end the ratios are printed: each level to
// "Bas" and to "Élevé", shadows on to off, renderer CPU to driver time.
//
//   build/bench/bench_quorvane_scene_frame
//   xvfb-run -a -s "-screen 0 1600x900x24" build/bench/bench_quorvane_scene_frame
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/settings/settings.hpp"

namespace {

using namespace quorvane;

struct Sample {
  double frame_ms = 0, game_cpu_ms = 0, renderer_cpu_ms = 0, driver_ms = 0;
  std::string passes;  // device time per part of the frame (medians)
};
std::map<std::string, Sample> g_results;  // by case name, for the ratio table

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

struct Scene {
  std::unique_ptr<engine::App> app;
  glm::vec3 eye{0.0f}, target{0.0f};
  std::string error;
};

glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {float(x - o.x), float(z - o.z), float(-(y - o.y))};
}

// The demo course from behind the first tee, at `level`, shadows on or off.
Scene make_scene(std::uint8_t level, bool shadows) {
  Scene s;
  auto loaded = course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "assets/courses/trois-chenes");
  if (!loaded) {
    s.error = loaded.error().detailed();
    return s;
  }
  auto course = std::make_shared<Course>(std::move(*loaded));
  const Origin origin = scene::course_origin(*course);
  const auto& hole = course->package.holes.at(0);
  const glm::vec3 tee = to_scene(origin, hole.tees.at(0).position.x, hole.tees.at(0).position.y,
                                 course->height_at(hole.tees.at(0).position.x, hole.tees.at(0).position.y));
  const glm::vec3 green = to_scene(origin, hole.green.centroid.x, hole.green.centroid.y,
                                   course->height_at(hole.green.centroid.x, hole.green.centroid.y));
  const glm::vec3 back = glm::normalize(glm::vec3(tee.x - green.x, 0.0f, tee.z - green.z));
  s.eye = tee + back * 6.0f + glm::vec3(0, 1.7f, 0);
  s.target = green;

  s.app = std::make_unique<engine::App>();
  engine::RenderPlugin rp;
  rp.window.headless = std::getenv("DISPLAY") == nullptr;
  rp.window.width = 1280;
  rp.window.height = 720;
  rp.window.present_mode = engine::PresentMode::AutoNoVsync;
  rp.gui = false;
  s.app->add_plugins(engine::HeadlessPlugins{}, rp, scene::ScenePlugin{});
  if (!s.app->world().resource<engine::RenderDevice>().renderer) {
    s.error = s.app->world().resource<engine::RenderDevice>().error;
    return s;
  }
  Settings settings;
  settings.graphics = GraphicsQuality(level);
  settings.shadows = shadows;
  s.app->insert_resource(settings);
  s.app->add_systems(engine::Startup, [course, origin, level](engine::Commands cmd,
                                                               engine::ResMut<engine::RenderDevice> dev) {
    scene::sky::spawn(cmd);
    scene::setup_scene_assets(cmd, *dev->renderer);
    scene::spawn_course(cmd, *dev->renderer, *course, origin, level, nullptr, 1.0f);
  });
  scene::sky::Lighting lighting = scene::sky::default_lighting();
  lighting.shadows = shadows;
  s.app->insert_resource(lighting);
  return s;
}

void place_camera(engine::App& app, glm::vec3 eye, glm::vec3 target) {
  for (auto tf : app.world().query<engine::Transform, engine::With<engine::Camera3d>>())
    *tf = engine::Transform::looking_at(eye, target);
}

// One frame of `s` with the camera `moving` or still (`step` counts the
// moving frames); its sample.
Sample frame_of(Scene& s, bool moving, int step, std::vector<std::pair<std::string, std::vector<double>>>& passes) {
  engine::App& app = *s.app;
  glm::vec3 eye = s.eye;
  if (moving) eye += glm::normalize(s.target - s.eye) * (0.5f * float(step));  // walking down the hole
  place_camera(app, eye, s.target);
  auto t0 = std::chrono::steady_clock::now();
  app.update();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const auto& st = app.world().resource<engine::RenderDevice>().renderer->stats();
  Sample x;
  x.frame_ms = ms;
  x.driver_ms = st.submit_seconds * 1e3;
  x.renderer_cpu_ms = st.prepare_seconds * 1e3;
  x.game_cpu_ms = ms - x.driver_ms;
  for (const auto& [name, pass_ms] : st.passes) {
    auto it = std::find_if(passes.begin(), passes.end(), [&](const auto& p) { return p.first == name; });
    if (it == passes.end()) it = passes.insert(passes.end(), {name, {}});
    it->second.push_back(pass_ms);
  }
  return x;
}

Sample medians(const std::vector<Sample>& frames, std::vector<std::pair<std::string, std::vector<double>>>& passes) {
  auto median = [&](double Sample::*field) {
    std::vector<double> v;
    for (const auto& x : frames) v.push_back(x.*field);
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  Sample m{median(&Sample::frame_ms), median(&Sample::game_cpu_ms), median(&Sample::renderer_cpu_ms),
           median(&Sample::driver_ms), {}};
  for (auto& [pass, v] : passes) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    char text[96];
    std::snprintf(text, sizeof(text), "%s%s %.1f", m.passes.empty() ? "" : " · ", pass.c_str(), v[v.size() / 2]);
    m.passes += text;
  }
  return m;
}

const char* k_levels[4] = {"Bas", "Moyen", "Eleve", "Ultra"};

// Every level (and "Élevé" without shadows) is loaded at once and their
// frames are drawn in turn, so that the machine's changing load weighs on
// all of them alike; the camera stands still, then walks.
void BM_SceneFrames(benchmark::State& state) {
  struct Case {
    std::string name;
    Scene scene;
  };
  std::vector<Case> cases;
  for (std::uint8_t level = 0; level < 4; ++level) cases.push_back({k_levels[level], make_scene(level, true)});
  cases.push_back({"Eleve_sans_ombres", make_scene(2, false)});
  for (auto& c : cases)
    if (!c.scene.app) {
      state.SkipWithError(c.scene.error.c_str());
      return;
    }
  const int frames = int(state.range(0));
  for (auto _ : state) {
    for (auto& c : cases) {
      place_camera(*c.scene.app, c.scene.eye, c.scene.target);
      for (int i = 0; i < 3; ++i) c.scene.app->update();  // pipelines, first shadow layers
    }
    for (bool moving : {false, true}) {
      std::vector<std::vector<Sample>> samples(cases.size());
      std::vector<std::vector<std::pair<std::string, std::vector<double>>>> passes(cases.size());
      for (int f = 1; f <= frames; ++f)
        for (std::size_t i = 0; i < cases.size(); ++i)
          samples[i].push_back(frame_of(cases[i].scene, moving, f, passes[i]));
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = cases[i].name + (moving ? "/camera_mobile" : "/camera_fixe");
        g_results[name] = medians(samples[i], passes[i]);
        state.counters[name + "_ms"] = g_results[name].frame_ms;
      }
    }
  }
  state.counters["peak_rss_mib"] = peak_rss_mib();
  state.SetLabel(cases.front().scene.app->world().resource<engine::RenderDevice>().renderer->device_name());
}
BENCHMARK(BM_SceneFrames)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

void print_ratios() {
  auto get = [](const std::string& n) -> const Sample* {
    auto it = g_results.find(n);
    return it == g_results.end() ? nullptr : &it->second;
  };
  std::printf("\nRatios (médianes, même exécution)\n");
  for (const char* cam : {"camera_fixe", "camera_mobile"}) {
    const Sample* low = get(std::string("Bas/") + cam);
    const Sample* high = get(std::string("Eleve/") + cam);
    for (const char* level : k_levels) {
      const Sample* x = get(std::string(level) + "/" + cam);
      if (!x) continue;
      std::printf("%-6s %-14s %7.1f ms  / Bas %.2f  / Élevé %.2f  jeu CPU %.2f ms (rendu %.2f ms) / pilote %.1f ms = %.3f\n",
                  level, cam, x->frame_ms, low ? x->frame_ms / low->frame_ms : 0.0,
                  high ? x->frame_ms / high->frame_ms : 0.0, x->game_cpu_ms, x->renderer_cpu_ms, x->driver_ms,
                  x->driver_ms > 0 ? x->renderer_cpu_ms / x->driver_ms : 0.0);
    }
    for (const char* level : k_levels)
      if (const Sample* x = get(std::string(level) + "/" + cam)) std::printf("  %-6s ms : %s\n", level, x->passes.c_str());
    const Sample* off = get(std::string("Eleve_sans_ombres/") + cam);
    if (high && off)
      std::printf("Élevé %-14s ombres / sans ombres : %.2f\n", cam, high->frame_ms / off->frame_ms);
  }
  std::printf("pic mémoire du processus (cinq scènes chargées ensemble) : %.0f Mio\n", peak_rss_mib());
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  print_ratios();
  benchmark::Shutdown();
  return 0;
}
