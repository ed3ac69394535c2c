// Frame overhead: an application with 200 empty systems (some ordered,
// some under a run condition). Reported in µs per frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/ecs.hpp"

namespace {

template <int I>
void empty() {}
bool always() { return true; }

template <int... I>
void add_all(engine::App& app, std::integer_sequence<int, I...>) {
  (app.add_systems(engine::Update, I % 10 == 0 ? engine::SystemConfig(empty<I>).run_if(always)
                                                : engine::SystemConfig(empty<I>)),
   ...);
}

void BM_FrameOverhead(benchmark::State& state) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().resource_mut<engine::Log>().set_level(engine::LogLevel::Off);
  add_all(app, std::make_integer_sequence<int, 200>{});
  app.update();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) app.update();
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  state.counters["us_per_frame"] = spent.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOverhead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
