// Frame time of the renderer's reference scene at 1280×720, headless (on
// lavapipe where there is no GPU): median over 100 frames, and the CPU time
// per frame spent outside the driver (uniforms, sorting, command recording).
// Then temporal anti-aliasing against the post-process anti-aliasing at the
// same level, frames of the two drawn in turn, and their ratio printed at the
// end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"

namespace {

void BM_RenderTestScene(benchmark::State& state) {
  static std::optional<engine::Renderer> renderer;
  static std::optional<engine::TestScene> scene;
  if (!renderer) {
    engine::RendererConfig c;
    c.width = 1280;
    c.height = 720;
    c.gui = false;
    auto r = engine::Renderer::create(c);
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    renderer.emplace(std::move(*r));
    auto s = engine::build_test_scene(*renderer);
    if (!s) {
      state.SkipWithError(s.error().c_str());
      return;
    }
    scene.emplace(std::move(*s));
    (void)renderer->render(scene->frame);  // pipelines are made on the first frame
  }
  double prepare = 0.0;
  for (auto _ : state) {
    auto done = renderer->render(scene->frame);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
    prepare += renderer->stats().prepare_seconds;
  }
  state.counters["cpu_outside_driver_ms"] =
      benchmark::Counter(prepare * 1e3 / double(state.iterations()));
  state.SetLabel(renderer->device_name());
}
// One frame per repetition, 100 repetitions: the median is the frame time.
BENCHMARK(BM_RenderTestScene)
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engine's side of the game's "Bas" and "Élevé" levels with the
// post-process anti-aliasing (on a software device "Bas" trades its
// multisampling for it too); the temporal case differs only there.
engine::RenderQuality level_quality(bool high) {
  engine::RenderQuality q;
  q.smaa = true;
  q.shadow_map_size = high ? 4096 : 2048;
  q.shadow_cascades = high ? 4 : 2;
  q.depth_prepass = high;
  q.ambient_occlusion = high;
  q.transmission = high;
  return q;
}

struct AaPair {
  double post_ms = 0.0, taa_ms = 0.0;
};
std::map<std::string, AaPair> g_aa;  // by level, for the closing ratios

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The reference scene's frame `n`; with `moving`, its red sphere rolls
// along (each item keyed, as the render plugin keys entities), so that the
// temporal pass follows its own motion.
engine::FrameInput scene_frame_at(const engine::TestScene& scene, bool moving, int n) {
  engine::FrameInput f = scene.frame;
  if (!moving) return f;
  for (std::size_t i = 0; i < f.items.size(); ++i) f.items[i].key = i + 1;
  f.items[1].model[3].x += 0.05f * float(n % 40);
  return f;
}

void BM_TemporalVsPostAntiAliasing(benchmark::State& state, const char* level, bool high, bool moving) {
  engine::RenderQuality post = level_quality(high);
  engine::RenderQuality temporal = post;
  temporal.smaa = false;
  temporal.taa = true;
  temporal.depth_prepass = true;  // reprojection reads the depth (the game turns the prepass on with it)
  std::optional<engine::TestSceneRenderer> renderers[2];
  for (int i = 0; i < 2; ++i) {
    auto r = engine::make_test_scene_renderer(1280, 720);
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    r->renderer.set_quality(i == 0 ? post : temporal);
    for (int warm = 0; warm < 3; ++warm)  // pipelines, history
      (void)r->renderer.render(scene_frame_at(r->scene, moving, warm));
    renderers[i].emplace(std::move(*r));
  }
  std::vector<double> times[2];
  int n = 3;
  for (auto _ : state) {
    ++n;
    // One frame of each in turn: both see the same load of the machine.
    for (int i = 0; i < 2; ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto done = renderers[i]->renderer.render(scene_frame_at(renderers[i]->scene, moving, n));
      times[i].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!done) {
        state.SkipWithError(done.error().c_str());
        return;
      }
    }
  }
  AaPair& pair = g_aa[level];
  pair.post_ms = median(times[0]);
  pair.taa_ms = median(times[1]);
  state.counters["post_aa_ms"] = pair.post_ms;
  state.counters["taa_ms"] = pair.taa_ms;
  state.counters["taa_over_post"] = pair.post_ms > 0.0 ? pair.taa_ms / pair.post_ms : 0.0;
  state.SetLabel(renderers[0]->renderer.device_name());
}
BENCHMARK_CAPTURE(BM_TemporalVsPostAntiAliasing, Bas, "Bas", false, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TemporalVsPostAntiAliasing, Eleve, "Élevé", true, false)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TemporalVsPostAntiAliasing, BasObjetMobile, "Bas, sphère en mouvement", false, true)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TemporalVsPostAntiAliasing, EleveObjetMobile, "Élevé, sphère en mouvement", true, true)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_aa.empty()) std::printf("\nAnticrénelage temporel / en post-traitement (médianes, images alternées, 1280×720)\n");
  for (const auto& [level, p] : g_aa)
    std::printf("%s : %.1f ms / %.1f ms = %.3f\n", level.c_str(), p.taa_ms, p.post_ms,
                p.post_ms > 0.0 ? p.taa_ms / p.post_ms : 0.0);
  return 0;
}
