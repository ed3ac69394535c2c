// The green heat-map workload: the putt-speed solver for every ball position
// of a 40 × 40 grid (0.5 m spacing) around the pin.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ballflight/clubs.hpp"

namespace {

using namespace ballflight;

void BM_PuttSolverGrid40x40(benchmark::State& state) {
    const Environment air = make_environment(120, 18, 0.5);
    const double pin_x = 10.0;
    const double pin_y = 10.0;
    for (auto _ : state) {
        double sum = 0;
        for (int j = 0; j < 40; ++j) {
            for (int i = 0; i < 40; ++i) {
                // Cell centres run from 0.25 to 19.75 m, so the pin at (10, 10) falls on the
                // corner between four cells. The shortest putt is about 0.35 m and the distance is
                // never zero.
                const double x = 0.5 * i + 0.25;
                const double y = 0.5 * j + 0.25;
                sum += solve_putt_speed(std::hypot(pin_x - x, pin_y - y), 10.0, air);
            }
        }
        // Keeps the sum observable, so the optimiser cannot drop the solver calls.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["grids_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // 40 × 40 = 1600 solves per iteration.
    state.counters["solves_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1600.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PuttSolverGrid40x40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
