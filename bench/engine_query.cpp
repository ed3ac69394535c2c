// Query iteration: 100 000 entities with three components, one written from
// the other two. Reported in ns per entity.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/ecs.hpp"

namespace {

struct Position {
  float x = 0, y = 0, z = 0;
};
struct Velocity {
  float x = 1, y = 0.5f, z = -1;
};
struct Mass {
  float kg = 0.0459f;
};

void integrate(engine::Query<Position, const Velocity, const Mass> q) {
  for (auto [p, v, m] : q) {
    // Writable access to Position comes as a handle that must be dereferenced, while the const
    // components are used directly.
    auto& pos = *p;
    pos.x += v.x * m.kg;
    pos.y += v.y * m.kg;
    pos.z += v.z * m.kg;
  }
}

void BM_QueryIteration(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  engine::App app;
  for (std::size_t i = 0; i < n; ++i) app.world().spawn(Position{}, Velocity{}, Mass{});
  app.add_systems(engine::Update, integrate);
  // An untimed first update, so that the loop below measures repeated runs.
  app.update();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Runs the Update schedule alone, leaving the rest of app.update() out of the figure.
    app.run_schedule(engine::Update);
  }
  std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  // Time over entities times iterations: 1 ms per pass over 100000 entities gives 10 ns.
  state.counters["ns_per_entity"] =
      spent.count() / (static_cast<double>(n) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_QueryIteration)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
