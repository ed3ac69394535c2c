// Reading a 15 ft putt on the demo course's greens (pace for the slope,
// line for the break, by rolling the ball over the course) against playing
// that putt once (one roll over the course with the cup), the two timed in
// turn in one run. Counters: `read_ms` per putt, `ratio` read / one roll
// (how many putts' worth of rolling a read costs), and `frame_share`, the
// read against one 60 Hz frame (16.7 ms): the read runs once per putt on
// the main thread, for the automatic player and the putt preview.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "ballflight/putt_line.hpp"
#include "ballflight/simulate.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/terrain.hpp"

namespace {

struct Putt {
  ballflight::Vec3 start;
  ballflight::CupTarget hole;
};

void BM_ReadFifteenFootPutt(benchmark::State& state) {
  auto course = quorvane::course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "assets" / "courses" /
                                              "trois-chenes");
  if (!course) {
    state.SkipWithError(course.error().detailed().c_str());
    return;
  }
  const quorvane::Course& c = *course;
  const quorvane::CourseTerrain terrain(c);
  const ballflight::Environment air = ballflight::make_environment(106.0, 15.0, 0.5);
  const double d = 15.0 * 0.3048;
  std::vector<Putt> putts;
  for (const auto& hole : c.package.holes) {
    for (const auto& pin : hole.pins) {
      for (int side = 0; side < 8; ++side) {
        const double a = side * std::numbers::pi / 4.0;
        const double x = pin.position.x + d * std::cos(a);
        const double y = pin.position.y + d * std::sin(a);
        if (c.lie_at(x, y) != quorvane::Lie::Green) continue;
        putts.push_back({{x, y, c.height_at(x, y)},
                         {pin.position.x, pin.position.y, c.height_at(pin.position.x, pin.position.y), 0.054}});
      }
    }
  }
  using clock = std::chrono::steady_clock;
  std::chrono::duration<double, std::milli> read{0}, played{0};
  std::size_t i = 0;
  for (auto _ : state) {
    const Putt& p = putts[i++ % putts.size()];
    const auto t0 = clock::now();
    const ballflight::PuttLine line = ballflight::solve_putt_line(p.start, p.hole, air, terrain);
    const auto t1 = clock::now();
    benchmark::DoNotOptimize(ballflight::simulate_roll(p.start, line.aim, line.speed, air, terrain, p.hole, {}));
    const auto t2 = clock::now();
    read += t1 - t0;
    played += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read.count() / n;
  state.counters["ratio"] = read.count() / std::max(played.count(), 1e-9);
  state.counters["frame_share"] = read.count() / n / (1000.0 / 60.0);
  state.counters["putts"] = static_cast<double>(putts.size());
}

}  // namespace

BENCHMARK(BM_ReadFifteenFootPutt)->Unit(benchmark::kMillisecond)->Iterations(96);
BENCHMARK_MAIN();
