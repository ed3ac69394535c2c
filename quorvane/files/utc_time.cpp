/*
 * Converts Unix seconds to a UTC date and time with integer arithmetic alone, without the C
 * library's time functions or any time zone data. The day count gives the date, the remainder of
 * the day gives the time.
 */
#include "quorvane/files/utc_time.hpp"

#include <chrono>

namespace quorvane::files {

UtcTime utc_time(std::uint64_t unix_seconds) {
  const std::uint64_t days = unix_seconds / 86400;
  const std::uint64_t rest = unix_seconds % 86400;

  // Days since 1970-01-01 to a civil date, counting in 400-year eras that
  // start on 0000-03-01 so that the leap day ends each year.
  const std::int64_t z = static_cast<std::int64_t>(days) + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;                                   // 0..146096
  // The corrections take out the leap days, so that dividing by 365 gives whole years.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);           // 0..365
  const std::int64_t mp = (5 * doy + 2) / 153;                                // 0..11, March first
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;

  UtcTime t;
  // January and February belong to the year begun the previous March, hence the 1. For 0 seconds:
  // era 4, yoe 369, doy 306, mp 10, giving 1 January of 369 + 1600 + 1 = 1970.
  t.year = yoe + era * 400 + (m <= 2 ? 1 : 0);
  t.month = static_cast<std::uint32_t>(m);
  t.day = static_cast<std::uint32_t>(d);
  t.hour = static_cast<std::uint32_t>(rest / 3600);
  t.minute = static_cast<std::uint32_t>(rest % 3600 / 60);
  t.second = static_cast<std::uint32_t>(rest % 60);
  return t;
}

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

}  // namespace quorvane::files
