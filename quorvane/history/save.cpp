/*
 * Turns finished shots into log entries, withdraws an entry when an action replays its shot, and
 * hands the whole log over to be written once the round has ended. log_shot and note_action work
 * as a pair through the log's pending penalty and last-shot flag: a logged shot opens the flag,
 * and the next action other than a choice closes it. save_finished_round goes through
 * build_round_record, which leaves the scoring figures to player_records.
 */
#include "quorvane/history/save.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "openconnect/club_code.hpp"
#include "quorvane/history/file.hpp"
#include "quorvane/history/stats.hpp"

namespace quorvane::inline history {

void log_shot(RoundLog& log, const FinishedShot& shot, const RoundRes& round) {
  ShotLog entry;
  std::uint32_t penalty = 0;
  std::visit(
      [&](const auto& end) {
        using E = std::decay_t<decltype(end)>;
        if constexpr (std::is_same_v<E, ballflight::RestEnd>) {
          entry.lie_after = end.lie;
          entry.to = end.pos;
        } else if constexpr (std::is_same_v<E, ballflight::HoledEnd>) {
          entry.holed = true;
          // The pin is read only for an index inside the hole list; otherwise `to` is left
          // unassigned.
          if (round.hole < round.holes.size()) entry.to = round.holes[round.hole].pin;
        } else if constexpr (std::is_same_v<E, ballflight::WaterEnd>) {
          entry.lie_after = end.lie;
          entry.to = end.drop;
          penalty = 1;
        } else {
          // Every other ending puts the ball back where it was struck, costs one stroke and leaves
          // lie_after unassigned.
          entry.to = shot.from;
          penalty = 1;
        }
      },
      shot.end);

  // Strokes left by a rehit are charged to this shot, then cleared so they count once. A rehit
  // followed by a ball in the water gives 1 + 1 = 2.
  entry.penalty = penalty + log.pending_penalty;
  log.pending_penalty = 0;
  entry.hole = round.hole;
  entry.player = round.player;
  entry.lie_before = current_ball(round).lie;
  entry.club = std::string(openconnect::ClubCode{shot.club}.text());
  entry.ball_speed = shot.ball_speed;
  entry.carry = shot.carry;
  entry.total = shot.total;
  entry.offline = shot.offline;
  entry.putt = shot.putt;
  entry.from = shot.from;
  entry.trace = shot.trace;
  log.shots.push_back(std::move(entry));
  log.last_shot_open = true;
}

void note_action(RoundLog& log, const GameAction& action) {
  if (std::holds_alternative<action::Choose>(action)) return;
  const bool rehit = std::holds_alternative<action::Rehit>(action);
  if (rehit || std::holds_alternative<action::Quorvane>(action)) {
    // The flag is cleared below, so two replays in a row withdraw one shot, not two.
    if (log.last_shot_open && !log.shots.empty()) log.shots.pop_back();
    if (rehit) log.pending_penalty += 1;
    // Play has resumed, so the next ending must be able to save again.
    log.saved = false;
  }
  log.last_shot_open = false;
}

RoundRecord build_round_record(const RoundLog& log, const RoundRes& round, std::string_view course_name,
                               std::uint64_t now) {
  RoundRecord rec;
  rec.date = round_date_text(now);
  rec.course = std::string(course_name);
  rec.format = round.setup.format;
  rec.pars.reserve(round.holes.size());
  rec.hole_numbers.reserve(round.holes.size());
  for (const HoleSetup& h : round.holes) {
    rec.pars.push_back(h.par);
    rec.hole_numbers.push_back(h.number);
  }
  // Each player needs one score entry per hole here, or the check in round_stats fails.
  rec.players = player_records(round, log.shots);
  rec.shots = log.shots;
  return rec;
}

std::expected<void, std::string> save_finished_round(RoundLog& log, const RoundRes& round,
                                                     std::string_view course_name, std::uint64_t now,
                                                     const std::filesystem::path& rounds_folder) {
  if (!round.over || log.saved) return {};
  log.saved = true;  // one attempt per ending of the round, whatever happens next
  RoundRecord rec = build_round_record(log, round, course_name, now);
  std::filesystem::path path = log.path ? *log.path : rounds_folder / round_file_name(now, course_name);
  auto written = write_round_file(path, rec);
  // The path is kept after a failed write too, so a later save targets the same file. The moves
  // come after the write because it still reads both objects.
  log.path = std::move(path);
  log.record = std::move(rec);
  if (!written) return std::unexpected("Partie non enregistrée : " + written.error());
  return {};
}

}  // namespace quorvane::history
