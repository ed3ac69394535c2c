/*
 * Formats and writes the progress lines of a build, timed on a steady clock that changes to the
 * system time cannot disturb.
 */
#include "lindoveau/build_options.hpp"

#include "common/format.hpp"
#include "lindoveau/progress.hpp"

namespace lindoveau::build {

std::string step_line(std::chrono::nanoseconds elapsed, std::string_view message) {
  // A negative duration shows as 0.0.
  const auto ns = elapsed.count() < 0 ? 0 : elapsed.count();
  const double seconds = static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
  return common::format("[{:>5.1f} s] {}", seconds, message);
}

void log_step(Clock::time_point start, std::string_view message) {
  progress::write_line(step_line(Clock::now() - start, message));
}

}  // namespace lindoveau::build
