// Frame time of the renderer's reference scene at 1280×720, headless (on
// lavapipe where there is no GPU): median over 100 frames, and the CPU time
// per frame spent outside the driver (uniforms, sorting, command recording).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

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

}  // namespace

BENCHMARK_MAIN();
