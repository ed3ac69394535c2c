/*
 * Feeds finished shots into the round's log and saves the round when it ends. `log_shots` gathers
 * the engine's messages and resources, and `log_finished_shots` does the work on plain arguments,
 * including time and folder.
 */
#include "quorvane/history/log.hpp"

#include <vector>

#include "quorvane/files/utc_time.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::inline history {

FinishedShot finished_shot_of(const ShotFinished& m) {
  FinishedShot f;
  f.club = m.shot.club;
  f.ball_speed = m.shot.launch.ball_speed;
  f.carry = m.shot.carry;
  f.total = m.shot.total;
  f.offline = m.shot.offline;
  f.putt = m.shot.putt;
  f.trace = m.trace;
  f.end = m.end;
  f.from = m.from;
  return f;
}

std::expected<void, std::string> log_finished_shots(RoundLog& log, std::span<const ShotFinished* const> shots,
                                                    const RoundRes& round, const Course& course, Mode mode,
                                                    std::uint64_t now, const std::filesystem::path& rounds_folder) {
  if (mode.range()) return {};
  // Shots go in before the save below, so the one that ends the round is part of the file.
  for (const ShotFinished* s : shots) log_shot(log, finished_shot_of(*s), round);
  // `saved` keeps a finished round from being saved again on later calls.
  if (round.over && !log.saved) return save_finished_round(log, round, course.package.course.name, now, rounds_folder);
  return {};
}

void log_shots(engine::ResMut<RoundLog> log, engine::MessageReader<ShotFinished> shots, engine::Res<RoundRes> round,
               engine::Res<Course> course, engine::Res<Mode> mode, engine::OptResMut<Toasts> toasts) {
  std::vector<const ShotFinished*> list;
  for (const ShotFinished& s : shots.read()) list.push_back(&s);
  const RoundLog& current = log.read();
  // An empty list does not end the work while a finished round is still unsaved.
  if (list.empty() && !(round->over && !current.saved)) return;
  if (mode->range()) return;
  auto saved = log_finished_shots(*log, list, *round, *course, *mode, files::unix_seconds_now(), config_dir() / "rounds");
  if (!saved && toasts) push_toast_owned(*toasts, std::move(saved.error()));
}

}  // namespace quorvane::history
