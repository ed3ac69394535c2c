#include "common/line_budget.hpp"

#include <gtest/gtest.h>

namespace common {
namespace {

using namespace std::chrono_literals;

TEST(LineBudget, AFloodCostsAFewLinesAndItsCountPerWindow) {
  LineBudget budget;  // 10 s, 5 in full
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  int written = 0;
  for (int i = 0; i < 1000; ++i) {
    const LineTurn turn = take_line(budget, t0 + i * 1ms);
    written += turn.write;
    EXPECT_EQ(turn.summary, 0u) << i;
  }
  EXPECT_EQ(written, 5);
  // Nothing is due before the window is over; then the count, once.
  EXPECT_EQ(due_summary(budget, t0 + 9s), 0u);
  EXPECT_EQ(due_summary(budget, t0 + 10s), 995u);
  EXPECT_EQ(due_summary(budget, t0 + 30s), 0u);

  // The next window writes its first lines in full again; a count left
  // over is handed with the first line that comes after its window.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(take_line(budget, t0 + 11s).write, i < 5) << i;
  const LineTurn late = take_line(budget, t0 + 25s);
  EXPECT_EQ(late.summary, 3u);
  EXPECT_TRUE(late.write);

  // Lines that come one at a time are all written and never summed up.
  LineBudget quiet;
  for (int i = 0; i < 20; ++i) {
    const LineTurn turn = take_line(quiet, t0 + i * 3s);
    EXPECT_TRUE(turn.write);
    EXPECT_EQ(turn.summary, 0u);
  }
}

}  // namespace
}  // namespace common
