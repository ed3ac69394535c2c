// Course model: point queries (height and surface physics) per second on a
// 1000 x 1000 grid, and the load time of the fixture course package.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "common/random.hpp"
#include "quorvane/course/course.hpp"
#include "vask/defaults.hpp"

namespace {

using quorvane::Course;

// Builds a grid of 1 m cells in memory, stored row after row. With the west edge at -500 and the
// north edge at 500, it is centred on the origin.
Course big_course() {
  constexpr std::uint64_t n = 1000;
  Course c;
  c.width = n;
  c.height = n;
  c.cell_size = 1.0;
  c.west = -500.0;
  c.north = 500.0;
  c.package.surfaces = vask::default_surfaces();
  c.heights.resize(n * n);
  c.surface.resize(n * n);
  for (std::uint64_t r = 0; r < n; ++r) {
    for (std::uint64_t k = 0; k < n; ++k) {
      c.heights[r * n + k] = static_cast<float>(3.0 * std::sin(k / 40.0) + 2.0 * std::cos(r / 55.0));
      // Surface codes 0 to 11 in patches of 50 × 50 cells: row 120, column 730 gives (2 + 14) % 12
      // = 4.
      c.surface[r * n + k] = static_cast<std::uint8_t>((r / 50 + k / 50) % 12);
    }
  }
  return c;
}

// Random points over the grid, drawn once.
std::vector<std::pair<double, double>> points(std::size_t count) {
  // The fixed seed gives both query benchmarks the same points in every run.
  common::SplitMix64 rng{42};
  std::vector<std::pair<double, double>> out(count);
  for (auto& p : out) p = {-500.0 + 1000.0 * rng.next_unit24(), -500.0 + 1000.0 * rng.next_unit24()};
  return out;
}

void BM_HeightAndSurface(benchmark::State& state) {
  const Course c = big_course();
  const auto pts = points(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because there are 4096 points, a power of two: 4096 goes back to 0.
    // Change the count and the mask together.
    const auto& [x, y] = pts[i++ & 4095];
    benchmark::DoNotOptimize(c.height_sample(x, y));
    benchmark::DoNotOptimize(c.surface_at(x, y));
  }
  // One iteration counts as one query, though it makes two lookups.
  state.counters["queries_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Same loop with three lookups per counted query, so its rate is not directly comparable with
// BM_HeightAndSurface.
void BM_HeightAtNormalLie(benchmark::State& state) {
  const Course c = big_course();
  const auto pts = points(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = pts[i++ & 4095];
    benchmark::DoNotOptimize(c.height_at(x, y));
    benchmark::DoNotOptimize(c.normal_at(x, y));
    benchmark::DoNotOptimize(c.lie_at(x, y));
  }
  state.counters["queries_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadFixtureCourse(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask" / "tests" / "data" / "trois-chenes";
  for (auto _ : state) {
    // The whole load is repeated in each iteration, and the course is destroyed within the timed
    // loop.
    auto course = quorvane::course::load_course(folder);
    if (!course) {
      state.SkipWithError(course.error().detailed().c_str());
      break;
    }
    benchmark::DoNotOptimize(course->heights.data());
  }
}

}  // namespace

BENCHMARK(BM_HeightAndSurface);
BENCHMARK(BM_HeightAtNormalLie);
// Shown in milliseconds; the two query benchmarks keep the library's default of nanoseconds.
BENCHMARK(BM_LoadFixtureCourse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
