// Calendar date and time of a moment given as whole seconds since
// 1970-01-01 00:00 UTC (proleptic Gregorian calendar, no leap seconds), and
// the clock reading in that form.
#pragma once

#include <cstdint>

namespace quorvane::files {

struct UtcTime {
  std::int64_t year = 1970;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 1;    // 1..31
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  friend bool operator==(const UtcTime&, const UtcTime&) = default;
};

UtcTime utc_time(std::uint64_t unix_seconds);

// The system clock in whole seconds since 1970; 0 when it reads earlier.
std::uint64_t unix_seconds_now();

}  // namespace quorvane::files
