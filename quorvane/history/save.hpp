// The log of the round in play: every shot that comes to rest becomes a
// `ShotLog`; replays withdraw the shot they replace; when the round is over
// its record is built and written once to the `rounds` folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/history/records.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline history {

// Engine resource; a fresh one is inserted at every round start.
struct RoundLog {
  std::vector<ShotLog> shots;
  std::optional<RoundRecord> record;  // as last written
  std::optional<std::filesystem::path> path;  // this round's file, fixed at the first save
  std::uint32_t pending_penalty = 0;  // strokes waiting for the next logged shot
  bool saved = false;
  bool last_shot_open = false;  // the last logged shot may still be withdrawn
};

// What the history reads of one finished shot.
struct FinishedShot {
  std::uint8_t club = 0;    // club index 0..26
  double ball_speed = 0.0;  // of the launch, m/s
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  bool putt = false;
  std::vector<TracePoint> trace;  // the sampled path as played back
  ShotEnd end;
  Point3 from{};  // start position
};

// Logs a shot of a round on a course. `round` still shows the shooter and
// the ball as they were before the shot. Shots on the practice range are
// never passed here.
void log_shot(RoundLog& log, const FinishedShot& shot, const RoundRes& round);

// Keeps the log in step after an in-round action was applied to the round.
void note_action(RoundLog& log, const GameAction& action);

// The record of the round at `now` (seconds since 1970): date, course,
// format, holes, player records and a copy of the logged shots.
RoundRecord build_round_record(const RoundLog& log, const RoundRes& round, std::string_view course_name,
                               std::uint64_t now);

// When the round is over and not yet saved: marks it saved, builds its
// record and writes it to its file in `rounds_folder` (named at the first
// save from `now` and the course name, then reused). The record is kept in
// the log either way; a failed write gives the French text to show the player.
std::expected<void, std::string> save_finished_round(RoundLog& log, const RoundRes& round, std::string_view course_name, std::uint64_t now,
                         const std::filesystem::path& rounds_folder);

}  // namespace quorvane::history
