// Per-club statistics of the practice log: count, mean, minimum, maximum
// and population standard deviation of nine shot values.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

struct ValueStats {
  std::size_t n = 0;
  double mean = 0.0;
  double min = 0.0;
  double max = 0.0;
  double sd = 0.0;
  friend bool operator==(const ValueStats&, const ValueStats&) = default;
};

struct ClubStats {
  std::string club;
  std::size_t shots = 0;
  ValueStats carry;
  ValueStats total;
  ValueStats offline;
  ValueStats ball_speed;
  ValueStats launch_angle;
  ValueStats total_spin;
  ValueStats apex;
  ValueStats club_speed;  // m/s
  ValueStats smash;
};

// The bag-order position of a club text (0 "DR" … 26 "PT"), 255 for a text
// that is no club code.
unsigned club_order_index(std::string_view club);

// Statistics of a list of numbers (zeros when empty).
ValueStats value_stats(std::span<const double> values);

// One club text's line over the shots with exactly that text.
ClubStats practice_stats(std::string_view club, std::span<const PracticeShot> shots);

// One line per distinct club text, in club-code order (texts that are no
// club code last, by bytes).
std::vector<ClubStats> club_stats(std::span<const PracticeShot> shots);

}  // namespace quorvane::practice
