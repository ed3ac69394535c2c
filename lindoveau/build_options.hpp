// What one course build is asked for (BuildOptions), what it gives back
// (BuildOutput), and its time-stamped progress lines on the error stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/golf.hpp"
#include "lindoveau/providers.hpp"
#include "vask/extensions.hpp"
#include "vask/package.hpp"

namespace lindoveau::build {

struct BuildOptions {
  osm::GolfTarget target;
  std::optional<std::string> course;  // 1-based rank or a piece of its name; none: the first
  std::filesystem::path out_root;
  double margin_m = 80.0;
  std::optional<double> cell_size;          // none: the provider's default
  std::optional<fetch::Provider> provider;  // none: chosen by coverage
  bool reconstruct_holes = false;
  bool with_ortho = true;
  double ortho_m_per_px = 0.25;
  bool with_mesh = false;
  std::uint64_t max_mesh_side = 700;
  // Seconds since 1970 written as the package's generation time; none: the
  // clock. Fixed, two builds of the same data give identical folders.
  std::optional<std::int64_t> generated_at;
};

struct BuildOutput {
  std::filesystem::path dir;
  vask::CoursePackage package;
  vask::Extensions extensions;
  std::vector<std::string> problems;
  std::vector<std::string> others;
  std::uint64_t tree_count = 0;
};

using Clock = std::chrono::steady_clock;

// "[ 12.3 s] message": elapsed seconds right-aligned in 5 characters, one decimal.
std::string step_line(std::chrono::nanoseconds elapsed, std::string_view message);
// Writes step_line of the time since `start` to the error stream.
void log_step(Clock::time_point start, std::string_view message);

}  // namespace lindoveau::build
