// End-to-end build of the 18-hole fixture golf (lindoveau/tests/data/
// golf_real_map.json) from local fixture services: wall time and peak
// resident memory of one whole build.
//
// Each build runs in a child process, so that its peak memory is its own
// (the fixture services stay in this process); the child reports its build
// time through a pipe. Peak memory counts the pages the child inherits.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>

#define QUORVANE_TEST_DATA QUORVANE_SOURCE_DIR "/lindoveau/tests/data"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "lindoveau/tests/golf_server.hpp"
#include "lindoveau/tests/temp_dir.hpp"

namespace {

using namespace lindoveau;

// The game's options for a golf in France, on the fixture services: 1 m
// relief cells, a 1 m orthophoto, no mesh.
build::BuildOptions options(const std::filesystem::path& out) {
  auto o = build::test_options(out);
  o.cell_size = 1.0;
  o.ortho_m_per_px = 1.0;
  o.with_mesh = false;
  return o;
}

// The same golf with a course tag on every hole ("Les Prés" for the
// neighbour's loop, whose holes come last): a build that predates the
// reading of descriptive hole names makes the same 18-hole course of it, so
// that both can be timed on one workload.
std::string tagged(const std::string& answer) {
  auto doc = json::parse(answer);
  if (!doc) return answer;
  std::size_t holes = 0;
  for (json::Value& e : doc->find("elements")->as_array()) {
    json::Value* tags = e.find("tags");
    if (tags == nullptr || tags->find("golf") == nullptr || tags->find("golf")->as_string() != "hole") continue;
    tags->as_object().emplace_back("golf:course", json::Value(std::string(++holes <= 18 ? "Havre-Vieux" : "Les Prés")));
  }
  return json::write_compact(*doc);
}

void BM_BuildEighteenHoles(benchmark::State& state) {
  std::string answer = build::read_fixture("golf_real_map.json");
  if (state.range(0) == 1) answer = tagged(answer);
  const build::GolfServer golf{answer, build::GolfServer::Relief::Gentle};
  const auto endpoints = golf.endpoints();
  TempDir tmp;
  long peak_kb = 0;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      const auto start = std::chrono::steady_clock::now();
      const auto out = build::build_course(build::test_client(), options(tmp.path()), endpoints);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (void)!::write(fds[1], &seconds, sizeof seconds);
      ::_exit(out ? 0 : 1);
    }
    ::close(fds[1]);
    double seconds = 0.0;
    const bool timed = ::read(fds[0], &seconds, sizeof seconds) == sizeof seconds;
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!timed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("la génération a échoué");
      return;
    }
    state.SetIterationTime(seconds);
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
}
// Argument 0: the golf as mapped; 1: with course tags.
BENCHMARK(BM_BuildEighteenHoles)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
