/*
 * Caps how many lines each event kind writes and reports the rest as counts. init_event_log sets
 * each kind's budget, log_event draws on it, and log_summaries writes the counts that have come
 * due. Initialise before other threads use the log, since init_event_log takes no lock.
 */
#include "relay/event_log.hpp"

#include <algorithm>
#include <cstdint>

namespace relay {
namespace {

// Rows are looked up by LogKind's numeric value, so their order must match the enum.
struct KindText {
  const char* what;     // the events, as the count names them
  std::uint32_t burst;  // written in full per window
};

// A refusal at the door comes with many others or alone: one line says it.
constexpr std::array<KindText, log_kinds> kind_texts = {{
    {"connexions refusées à l'arrivée (trop de connexions en cours d'ouverture)", 1},
    {"connexions refusées (relais complet)", 5},
    {"joueurs connectés", 10},
    {"joueurs déconnectés", 10},
    {"poignées de main WebSocket fermées pour faire place à un nouveau venu", 5},
}};

}  // namespace

void init_event_log(EventLog& log, std::function<void(std::string_view)> sink, std::chrono::milliseconds window) {
  log.sink = std::move(sink);
  for (std::size_t k = 0; k < log_kinds; ++k) {
    log.budgets[k].window = window;
    log.budgets[k].burst = kind_texts[k].burst;
  }
}

std::string summary_line(const EventLog& log, LogKind kind, std::uint64_t count) {
  const std::size_t k = static_cast<std::size_t>(kind);
  // Whole seconds, shown as at least 1: a 2500 ms window prints 2, a 500 ms one prints 1.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(log.budgets[k].window).count();
  return std::string(kind_texts[k].what) + " : " + std::to_string(count) + " de plus en " +
         std::to_string(std::max<std::int64_t>(seconds, 1)) + " s, non détaillés";
}

void log_summaries(EventLog& log, std::chrono::steady_clock::time_point now) {
  if (!log.sink) return;
  // Held while the sink runs, so the sink must not log to this EventLog again: the mutex is not
  // recursive.
  std::lock_guard g(log.lock);
  for (std::size_t k = 0; k < log_kinds; ++k) {
    if (const std::uint64_t held = common::due_summary(log.budgets[k], now)) {
      log.sink(summary_line(log, static_cast<LogKind>(k), held));
    }
  }
}

}  // namespace relay
