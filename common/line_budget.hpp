// Log lines of one kind that may come by the thousand (connections in a
// flood, shots a launch monitor keeps sending): the first few of each window
// are written, the others only counted, and their count is written once the
// window is over, so that a flood costs a few lines every ten seconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace common {

struct LineBudget {
  std::chrono::steady_clock::duration window = std::chrono::seconds(10);
  std::uint32_t burst = 5;  // lines written in full per window

  std::chrono::steady_clock::time_point window_start{};
  std::uint32_t written = 0;  // in the current window
  std::uint64_t held = 0;     // counted, not written, since the last count written
};

struct LineTurn {
  bool write = false;         // write this line in full
  std::uint64_t summary = 0;  // first write the count of lines held back before it (0: none)
};

// One line of the kind at `now`.
LineTurn take_line(LineBudget& budget, std::chrono::steady_clock::time_point now);

// The count of lines held back in a window that is over, to be written now
// (0: nothing to write). Called now and then, so that the last count of a
// flood is not kept until the next line of its kind.
std::uint64_t due_summary(LineBudget& budget, std::chrono::steady_clock::time_point now);

}  // namespace common
