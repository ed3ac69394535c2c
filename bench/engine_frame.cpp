// Frame overhead: an application with 200 empty systems (some ordered,
// some under a run condition), and one with 200 systems that each reach six
// resources among 120, as the game's in-round systems do. Reported in µs per
// frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/ecs.hpp"

namespace {

template <int I>
void empty() {}
bool always() { return true; }

// Every tenth system, I = 0, 10, ..., 190, gets the run condition: 20 of the 200. The condition
// returns true, so its cost is added without skipping a system.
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
  // The first update runs before the clock starts, which keeps its one-time work out of the
  // average.
  app.update();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) app.update();
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  state.counters["us_per_frame"] = spent.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOverhead)->Unit(benchmark::kMicrosecond);

template <int I>
struct Res {
  int value = I;
};

template <int I>
void reads_six(engine::Res<Res<I % 120>> a, engine::Res<Res<(I + 7) % 120>> b, engine::Res<Res<(I + 19) % 120>> c,
               engine::ResMut<Res<(I + 31) % 120>> d, engine::OptRes<Res<(I + 43) % 120>> e,
               engine::OptResMut<Res<(I + 57) % 120>> f) {
  // d is only read here, although its parameter allows writing.
  benchmark::DoNotOptimize(a->value + b->value + c->value + d.read().value + (e ? e->value : 0) + (f ? 1 : 0));
}

// All 120 indices are inserted, so the optional parameters of reads_six find their resource too.
template <int... I>
void insert_resources(engine::App& app, std::integer_sequence<int, I...>) {
  (app.init_resource<Res<I>>(), ...);
}

template <int... I>
void add_readers(engine::App& app, std::integer_sequence<int, I...>) {
  (app.add_systems(engine::Update, reads_six<I>), ...);
}

void BM_FrameResourceAccess(benchmark::State& state) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().resource_mut<engine::Log>().set_level(engine::LogLevel::Off);
  insert_resources(app, std::make_integer_sequence<int, 120>{});
  add_readers(app, std::make_integer_sequence<int, 200>{});
  app.update();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) app.update();
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  state.counters["us_per_frame"] = spent.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameResourceAccess)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
