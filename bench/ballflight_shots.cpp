// Shots per second of the flight model over flat ground: a driver, a
// seven-iron and a 10 m putt, each with the options of a real shot.
#include <benchmark/benchmark.h>

#include <optional>

#include "ballflight/clubs.hpp"
#include "ballflight/simulate.hpp"

namespace {

using namespace ballflight;

const SimOptions SHOT_OPTIONS{0.001, 40.0, 0.02, 0, 1};
constexpr Vec3 START{0, 0, 0};
constexpr Vec3 NORTH{0, 1, 0};

// Ground and air are built before the loop, so their cost stays out of the timing.
void run_shot(benchmark::State& state, const Launch& launch) {
    const FlatTerrain ground = standard_flat_ground();
    const Environment air = make_environment(0, 20, 0.5);
    double carry = 0;
    for (auto _ : state) {
        const SimResult r = simulate_shot(START, NORTH, launch, air, ground, std::nullopt, SHOT_OPTIONS);
        // Overwritten on each pass with the same inputs, so the counter shows the last shot's
        // carry, a check on the result beside the rate.
        carry = r.carry;
        benchmark::DoNotOptimize(r.final_position);
    }
    state.counters["shots_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["carry_m"] = carry;
}

// Picks launches by position in default_launches(), so reordering that list changes what is
// measured.
void BM_Driver(benchmark::State& state) { run_shot(state, default_launches()[0].launch); }
void BM_SevenIron(benchmark::State& state) { run_shot(state, default_launches()[6].launch); }

void BM_Putt10m(benchmark::State& state) {
    const Environment air = make_environment(0, 20, 0.5);
    const FlatTerrain green = standard_flat_ground(putt_green_sample(10.0));
    // Solved once outside the loop: the benchmark times the roll, not the solver. The cup below
    // lies 10 m north of START, straight along the aim, at the distance solved for.
    const double speed = solve_putt_speed(10.0, 10.0, air);
    const CupTarget cup{0, 10, 0, 0.054};
    SimEnd end = SimEnd::Rest;
    for (auto _ : state) {
        const SimResult r = simulate_roll(START, NORTH, speed, air, green, cup, SHOT_OPTIONS);
        end = r.end;
        benchmark::DoNotOptimize(r.final_position);
    }
    state.counters["shots_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // 1 when the last putt ended in the cup, 0 for any other ending.
    state.counters["holed"] = end == SimEnd::Holed ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_Driver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SevenIron)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Putt10m)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
