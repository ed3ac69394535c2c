/*
 * Rations log lines through a budget the caller owns: take_line first settles a finished window
 * through due_summary, then lets the line through or counts it as held.
 */
#include "common/line_budget.hpp"

namespace common {

std::uint64_t due_summary(LineBudget& budget, std::chrono::steady_clock::time_point now) {
  if (budget.held == 0 || now - budget.window_start < budget.window) return 0;
  const std::uint64_t held = budget.held;
  budget.held = 0;
  budget.window_start = now;
  budget.written = 0;
  return held;
}

LineTurn take_line(LineBudget& budget, std::chrono::steady_clock::time_point now) {
  LineTurn turn;
  turn.summary = due_summary(budget, now);
  // due_summary leaves an expired window alone when nothing was held, so it is restarted here.
  if (now - budget.window_start >= budget.window) {
    budget.window_start = now;
    budget.written = 0;
  }
  if (budget.written < budget.burst) {
    budget.written += 1;
    turn.write = true;
  } else {
    budget.held += 1;
  }
  return turn;
}

}  // namespace common
