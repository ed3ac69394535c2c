// The round history's records: one saved round with its players, their
// results and statistics, and every logged shot; the course-name slug and the
// date and file name of a saved round.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/settings/vocabulary.hpp"

namespace quorvane::inline history {

// [x, y, z] in course coordinates (metres; x east, y north, z up).
using HistoryPoint = std::array<double, 3>;
// A point of a shot's path, kept at single precision.
using TracePoint = std::array<float, 3>;

struct PlayerStats {
  std::uint32_t fairways_hit = 0;
  std::uint32_t fairway_chances = 0;
  std::uint32_t gir = 0;
  std::uint32_t holes = 0;
  std::uint32_t putts = 0;
  std::uint32_t penalties = 0;
  double drive_avg = 0.0;  // m
  double drive_max = 0.0;  // m
  friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};

struct PlayerRecord {
  std::string name;
  double handicap = 0.0;
  std::vector<std::optional<std::uint32_t>> scores;  // one per hole played; none: no score
  std::uint32_t total = 0;
  std::int64_t to_par = 0;
  PlayerStats stats;
  friend bool operator==(const PlayerRecord&, const PlayerRecord&) = default;
};

struct ShotLog {
  std::uint64_t hole = 0;    // index into the round's holes
  std::uint64_t player = 0;  // index into the round's players
  std::string club;          // two-letter club code; "PT" for a putt
  Lie lie_before = Lie::Tee;
  std::optional<Lie> lie_after;  // none: holed or out of bounds
  bool putt = false;
  std::uint32_t penalty = 0;
  bool holed = false;
  double ball_speed = 0.0;  // m/s
  double carry = 0.0;       // m
  double total = 0.0;       // m
  double offline = 0.0;     // m, positive right of the aim
  std::optional<HistoryPoint> from;
  std::optional<HistoryPoint> to;
  std::vector<TracePoint> trace;
  friend bool operator==(const ShotLog&, const ShotLog&) = default;
};

struct RoundRecord {
  std::string date;  // "YYYY-MM-DD HH:MM", UTC
  std::string course;
  Format format = Format::StrokePlay;
  std::vector<std::uint32_t> pars;          // play order
  std::vector<std::uint32_t> hole_numbers;  // the course's numbers, same order
  std::vector<PlayerRecord> players;
  std::vector<ShotLog> shots;  // in the order the shots came to rest
  friend bool operator==(const RoundRecord&, const RoundRecord&) = default;
};

// The course name for file names: ASCII letters lower-cased, ASCII digits
// kept, every other character (one per Unicode character) a "-", then the
// "-" at both ends removed. May be empty.
std::string course_slug(std::string_view course_name);

// "YYYY-MM-DD HH:MM" in UTC for a moment in seconds since 1970.
std::string round_date_text(std::uint64_t unix_seconds);

// "<seconds>_<slug>.json".
std::string round_file_name(std::uint64_t unix_seconds, std::string_view course_name);

}  // namespace quorvane::history
