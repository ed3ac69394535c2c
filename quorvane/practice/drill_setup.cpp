/*
 * Creates the starting state of each kind of drill run and the text keys under which results are
 * recorded. The builders size their per-player, per-station or per-club lists up front, so later
 * code can index them in step with the players, stations or clubs. Ladder setups pass through
 * ladder_levels, which turns them into metre targets. At the other end, club_averages and
 * bag_club_records reduce a bag run to its record.
 */
#include "quorvane/practice/drill_setup.hpp"

#include <algorithm>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"

namespace quorvane::practice {

StationDrill make_station_drill(StationDrillMode mode, std::string title, std::string key,
                                std::vector<std::string> players, std::vector<DrillStation> stations) {
  StationDrill d;
  d.mode = mode;
  d.title = std::move(title);
  d.key = std::move(key);
  d.players = std::move(players);
  // The default player has to be added before the attempts are sized, as that table is indexed by
  // station, then player, each cell holding a list of tries.
  if (d.players.empty()) d.players.push_back("Joueur 1");
  d.stations = std::move(stations);
  d.attempts.assign(d.stations.size(), std::vector<std::vector<DrillAttempt>>(d.players.size()));
  d.finished = d.stations.empty();
  return d;
}

// Rounding to whole units absorbs conversion noise: 45.72 m gives "50 yd" in yards and "46 m" in
// metres.
std::string key_distance_text(double metres, bool yards) {
  return yards ? common::format("{:.0} yd", metres / 0.9144) : common::format("{:.0} m", metres);
}

// Distances that round to the same whole number share a key: 45.6 m and 46.4 m both give "46m".
// The unit is part of the key, so yard and metre results are kept apart.
std::string key_distance(double metres, bool yards) {
  std::string s = key_distance_text(metres, yards);
  std::erase(s, ' ');
  return s;
}

// With a fixed distance, the targets and shots per target do not enter the key, so such runs share
// one record whatever their length.
std::string dynamic_record_key(const DynamicSetup& s) {
  if (s.builder) return common::format("builder:{}", key_distance(*s.builder, s.yards));
  return common::format("dynamic:{}-{}:{}x{}", key_distance(s.min_m, s.yards), key_distance(s.max_m, s.yards),
                        s.targets, s.shots_per_target);
}

const char* measure_word(ShotMeasure m) { return m == ShotMeasure::Carry ? "carry" : "total"; }

// The random variant leaves out first distance and step; only the measure separates its records.
std::string sixty_record_key(const SixtySetup& setup) {
  if (setup.random) return common::format("sixty:random:{}", measure_word(setup.measure));
  return common::format("sixty:{}:{}:{}", key_distance(setup.first, setup.yards),
                        key_distance(setup.step, setup.yards), measure_word(setup.measure));
}

// Start, end and step are plain numbers in the unit chosen by `yards`: the same 25 means 25 yd or
// 25 m, and ladder_levels does the conversion.
LadderSetup ladder_preset_builtin(std::size_t index, bool yards) {
  LadderSetup s;
  s.window = LadderPercent{10.0, 2.7432};
  s.successes = 2;
  s.measure = ShotMeasure::Carry;
  s.restart_on_fail = false;
  s.yards = yards;
  switch (index) {
    case 0:
      s.name = "Short Game", s.start = 25, s.end = 80, s.step = 10, s.attempts = 2;
      break;
    case 1:
      s.name = "Full", s.start = 25, s.end = 250, s.step = 10, s.attempts = 3;
      break;
    default:
      s.name = "Bridge", s.start = 75, s.end = 225, s.step = 25, s.attempts = 3;
      break;
  }
  return s;
}

// Levels always rise, even when start and end are swapped. 25 to 80 by 10 gives 25, 35, 45, 55,
// 65, 75, then 80 is added so that the end is reached; 75 to 225 by 25 lands on its end and needs
// no extra level.
std::vector<double> ladder_levels(const LadderSetup& setup) {
  const double lo = std::min(setup.start, setup.end);
  const double hi = std::max(setup.start, setup.end);
  const double step = setup.step > 0.0 ? setup.step : 10.0;
  std::vector<double> levels;
  // The small tolerance keeps a last level that rounding pushed just past the end. The limit of
  // 200 stops a tiny step from producing an endless list.
  for (double d = std::max(lo, 1.0); d <= hi + 1e-9 && levels.size() < 200; d += step) levels.push_back(d);
  if (levels.empty() || levels.back() < hi - 1e-9) levels.push_back(std::max(hi, 1.0));
  // Converted last, because the minimum of 1 and the default step of 10 apply in the setup's own
  // unit.
  if (setup.yards)
    for (double& l : levels) l *= 0.9144;
  return levels;
}

LadderRun make_ladder_run(LadderSetup setup) {
  // Attempts are raised first since they cap the successes: 0 attempts with 3 successes becomes 1
  // out of 1.
  setup.attempts = std::max<std::uint32_t>(setup.attempts, 1);
  if (setup.successes == 0) setup.successes = 1;
  setup.successes = std::min(setup.successes, setup.attempts);
  LadderRun run;
  run.levels = ladder_levels(setup);
  run.setup = std::move(setup);
  return run;
}

LongDriveRun make_long_drive_run(std::vector<std::string> players, const LongDriveSetup& setup) {
  LongDriveRun run;
  run.players = std::move(players);
  if (run.players.empty()) run.players.push_back("Joueur 1");
  run.drives.assign(run.players.size(), {});
  run.setup = setup;
  return run;
}

Op36Run make_op36_run(std::vector<std::string> players, std::vector<std::uint64_t> levels, std::uint64_t holes) {
  Op36Run run;
  run.players = std::move(players);
  if (run.players.empty()) run.players.push_back("Joueur 1");
  run.levels = std::move(levels);
  // Only a short list is padded; surplus levels are kept.
  if (run.levels.size() < run.players.size()) run.levels.resize(run.players.size(), 0);
  // 0 holes become 1 and 12 become 9. The cards below are sized from this clamped value, one row
  // per player.
  run.holes = holes == 0 ? 1 : std::min<std::uint64_t>(holes, 9);
  run.cards.assign(run.players.size(), std::vector<Op36Hole>(run.holes));
  return run;
}

BagDefaults bag_measure_defaults() { return {{0, 2, 4, 18, 11, 12, 13, 14, 15, 22, 23, 24, 25}, 5}; }

BagRun make_bag_run(std::string player, std::vector<std::uint8_t> clubs, std::uint32_t shots_per_club) {
  BagRun run;
  run.player = std::move(player);
  run.clubs = std::move(clubs);
  run.shots_per_club = std::max<std::uint32_t>(shots_per_club, 1);
  // measured[i] belongs to clubs[i], the pairing club_averages relies on.
  run.measured.assign(run.clubs.size(), {});
  run.finished = run.clubs.empty();
  return run;
}

std::vector<ClubAverage> club_averages(const BagRun& run) {
  std::vector<ClubAverage> out;
  for (std::size_t i = 0; i < run.clubs.size() && i < run.measured.size(); ++i) {
    const auto& shots = run.measured[i];
    // Skipping a club without shots also avoids dividing by zero below. Carries of 100 and 110
    // average to 105.
    if (shots.empty()) continue;
    double carry = 0.0, total = 0.0;
    for (const auto& [c, t] : shots) carry += c, total += t;
    const double n = static_cast<double>(shots.size());
    out.push_back({run.clubs[i], shots.size(), carry / n, total / n});
  }
  return out;
}

std::vector<BagClub> bag_club_records(std::span<const ClubAverage> clubs) {
  std::vector<BagClub> out;
  for (const auto& c : clubs) {
    const auto code = openconnect::ClubCode::from_index(c.club);
    // An index with no club code keeps its row, with an empty name.
    out.push_back({std::string(code ? code->text() : std::string_view{}), c.carry, c.total, c.shots});
  }
  return out;
}

}  // namespace quorvane::practice
