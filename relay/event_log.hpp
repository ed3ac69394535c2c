// The relay's log for an operator's console. Events that a flood brings by
// the thousand (connections admitted, refused, ended) are written a few per
// ten seconds each; the others are counted and their count written once the
// ten seconds are over.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/line_budget.hpp"

namespace relay {

enum class LogKind : std::size_t {
  refused_at_door,  // too many connections being opened
  refused_full,     // the relay or the address is full
  admitted,
  departed,
  dropped_for_newcomer,  // a pending handshake shut to make room
};
inline constexpr std::size_t log_kinds = 5;

struct EventLog {
  std::function<void(std::string_view)> sink;  // none: nothing is written
  std::mutex lock;                             // guards the budgets, not the relay
  std::array<common::LineBudget, log_kinds> budgets;
};

// Fits `log` to its sink and window.
void init_event_log(EventLog& log, std::function<void(std::string_view)> sink, std::chrono::milliseconds window);

// Writes `line()` or counts it. `line` is only called when it is written.
template <class MakeLine>
void log_event(EventLog& log, LogKind kind, MakeLine&& line);

// Writes the counts whose ten seconds are over; called about once a second.
void log_summaries(EventLog& log, std::chrono::steady_clock::time_point now);

// --- implementation ------------------------------------------------------------

// The line that tells how many of `kind` went unwritten.
std::string summary_line(const EventLog& log, LogKind kind, std::uint64_t count);

template <class MakeLine>
void log_event(EventLog& log, LogKind kind, MakeLine&& line) {
  if (!log.sink) return;
  std::lock_guard g(log.lock);
  const common::LineTurn turn =
      common::take_line(log.budgets[static_cast<std::size_t>(kind)], std::chrono::steady_clock::now());
  if (turn.summary > 0) log.sink(summary_line(log, kind, turn.summary));
  if (turn.write) log.sink(line());
}

}  // namespace relay
