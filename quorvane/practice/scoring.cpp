/*
 * Holds the scoring rules of the drills as functions on the run data, without messages or files.
 * Three of them take a shot and move the run on: proximity_points for stations, ladder_attempt for
 * ladders and op36_record_stroke for hole play. These ignore a run that has ended, and they leave
 * its position on the last station, level or hole so that it can still be read. The others compute
 * totals, rankings, ratings and windows, partly from what those three recorded.
 */
#include "quorvane/practice/scoring.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "common/rounding.hpp"

namespace quorvane::practice {

// Scores one ball for the current player and then moves on: first to the next player, then to the
// next attempt, then to the next station. With two players and three attempts, a station takes six
// balls. Returns nothing when the drill is over.
std::optional<DrillAttempt> proximity_points(StationDrill& drill, double miss, bool holed) {
  if (drill.finished || drill.station >= drill.stations.size()) return std::nullopt;
  const DrillStation& st = drill.stations[drill.station];
  const double d = st.distance_m;
  DrillAttempt a;
  if (holed) {
    a = {0.0, 100.0, true};
  } else if (std::isfinite(miss)) {
    // Points fall in a straight line from 100 at the pin to 0 at the tolerance, a share of the
    // distance with a floor. A 100 m shot has 20 m, so a 5 m miss earns 75; a 6 m putt has the 2.5
    // m floor, so a 1 m miss earns 60.
    const double tol = st.lie == StationLie::Green ? std::max(0.25 * d, 2.5) : std::max(0.2 * d, 5.0);
    a.miss_m = miss;
    a.points = std::clamp((1.0 - std::max(miss, 0.0) / tol) * 100.0, 0.0, 100.0);
  } else {
    // An infinite or undefined miss is stored as the station's distance, which keeps averages of
    // miss_m finite.
    a = {d, 0.0, false};
  }
  // The result lists are sized on first use, so a fresh run may come with them empty.
  if (drill.attempts.size() <= drill.station) drill.attempts.resize(drill.stations.size());
  auto& per_player = drill.attempts[drill.station];
  if (per_player.size() <= drill.player) per_player.resize(drill.players.size() > drill.player ? drill.players.size() : drill.player + 1);
  per_player[drill.player].push_back(a);

  // The turn order treats an empty player list as one player and, below, zero attempts as one.
  const std::size_t players = std::max<std::size_t>(drill.players.size(), 1);
  drill.player += 1;
  if (drill.player >= players) {
    drill.player = 0;
    drill.attempt += 1;
    if (drill.attempt >= std::max<std::uint32_t>(st.attempts, 1)) {
      drill.attempt = 0;
      drill.player = 0;
      drill.station += 1;
      drill.station_number += 1;
      if (drill.station >= drill.stations.size()) {
        // A looping drill returns to the first station and keeps its earlier attempts, so later
        // laps add to the same lists. Otherwise the index steps back to the last station, which
        // keeps it in range.
        if (drill.looping) {
          drill.station = 0;
          drill.lap += 1;
        } else {
          drill.station = drill.stations.size() - 1;
          drill.finished = true;
        }
      }
    }
  }
  return a;
}

// Covers one pass through the stations for one player; laps are not counted.
double drill_max_points(const StationDrill& drill) {
  double max = 0.0;
  for (const auto& st : drill.stations) max += static_cast<double>(st.attempts) * 100.0;
  return max;
}

// Gives an entry for every player in playing order, 0 for one without attempts. The size check
// covers stations not played yet, whose lists are still empty.
std::vector<std::pair<std::size_t, double>> player_points(const StationDrill& drill) {
  std::vector<std::pair<std::size_t, double>> out;
  for (std::size_t p = 0; p < drill.players.size(); ++p) {
    double total = 0.0;
    for (const auto& st : drill.attempts)
      if (p < st.size())
        for (const auto& a : st[p]) total += a.points;
    out.emplace_back(p, total);
  }
  return out;
}

std::vector<std::pair<std::size_t, double>> drill_ranking(const StationDrill& drill) {
  auto out = player_points(drill);
  // Players with equal totals keep their playing order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

namespace {

using Table = std::span<const std::array<double, 2>>;

// Each row pairs a distance with the miss that rates 1000 there. Distances must rise strictly,
// since interpolate divides by their differences.
constexpr std::array<std::array<double, 2>, 6> putt_table{
    {{1, 0.1}, {3, 0.3}, {6, 0.55}, {12, 0.9}, {20, 1.3}, {30, 1.9}}};
constexpr std::array<std::array<double, 2>, 14> shot_table{{{5, 1.2},
                                                            {9, 1.5},
                                                            {18, 2.0},
                                                            {27, 2.7},
                                                            {46, 4.0},
                                                            {69, 4.9},
                                                            {91, 5.6},
                                                            {114, 6.4},
                                                            {137, 7.5},
                                                            {160, 8.6},
                                                            {183, 10.0},
                                                            {206, 11.6},
                                                            {229, 13.5},
                                                            {275, 17.0}}};
// Rows pair a miss, as a multiple of the table value for the distance, with its rating. The
// multiples must rise for the search in shot_rating.
constexpr std::array<std::array<double, 2>, 7> rating_points{
    {{0.5, 1100}, {1.0, 1000}, {1.3, 900}, {1.9, 800}, {2.8, 700}, {4.2, 600}, {8.0, 0}}};

// Linear interpolation in a table, extended beyond both ends by its end segments.
double interpolate(Table t, double x) {
  // Needs at least two rows. In putt_table, 15 lies between 12 and 20 and gives 0.9 + 3 * 0.4 / 8
  // = 1.05; 40 extends the last segment to 1.3 + 20 * 0.6 / 10 = 2.5.
  std::size_t i = 1;
  while (i + 1 < t.size() && x > t[i][0]) ++i;
  const auto& a = t[i - 1];
  const auto& b = t[i];
  return a[1] + (x - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
}

}  // namespace

// Rates a miss from 0 to 1100 against the table value for the distance. A 3 m putt has 0.3, so a
// miss of 0.45 m is 1.5 times that and falls between 1.3 (900) and 1.9 (800), which gives 867.
double shot_rating(double miss, double distance, bool green) {
  if (!std::isfinite(miss)) return 0.0;
  miss = std::max(miss, 0.0);
  double r = green ? interpolate(putt_table, distance) : interpolate(shot_table, distance);
  // The floor keeps the divisor positive: the extended first segment reaches 0 for a putt of
  // length 0. A NaN survives std::max because it is the first argument, and the next check catches
  // it.
  r = std::max(r, green ? 0.05 : 0.3);
  if (!(r == r)) return 0.0;  // distance not a number
  const double ratio = miss / r;
  double rating;
  if (ratio <= 0.5) {
    rating = 1100.0;
  } else if (ratio > 8.0) {
    rating = 0.0;
  } else {
    // The ratio is above 0.5 and at most 8.0 here, the two ends of rating_points, so the search
    // stops inside the table. Changing those ends means changing the limits above.
    std::size_t i = 1;
    while (rating_points[i][0] < ratio) ++i;
    const auto& a = rating_points[i - 1];
    const auto& b = rating_points[i];
    rating = a[1] + (ratio - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
  }
  return common::round_half_away(rating);
}

const char* rating_label(double rating) {
  if (rating >= 1000) return "Tour";
  if (rating >= 900) return "Scratch";
  if (rating >= 800) return "Index 10";
  if (rating >= 700) return "Index 20";
  if (rating >= 600) return "Index 30";
  return "Débutant";
}

// Half-width of the accepted band around the target. At 5 percent, a target of 150 m gives 7.5 m,
// raised to 10 m if that is min_m. A NaN min_m stands for no minimum.
double ladder_window_m(const LadderWindow& window, double target) {
  if (const auto* f = std::get_if<LadderFixed>(&window)) return f->half_m;
  const auto& p = std::get<LadderPercent>(window);
  const double w = p.pct * target / 100.0;
  if (std::isnan(p.min_m)) return w;
  return std::max(w, p.min_m);
}

double ladder_current_target(const LadderRun& run) {
  if (run.levels.empty()) return 0.0;
  return run.levels[std::min(run.level, run.levels.size() - 1)];
}

// The first event tells hit or miss, and a second one follows when the level changes or the ladder
// ends. The list is empty when the ladder is completed or has no levels.
std::vector<LadderEvent> ladder_attempt(LadderRun& run, double measured) {
  std::vector<LadderEvent> events;
  if (run.completed || run.levels.empty()) return events;
  const std::size_t level = std::min(run.level, run.levels.size() - 1);
  const double target = run.levels[level];
  const double window = ladder_window_m(run.setup.window, target);
  run.shots += 1;
  run.level_shots += 1;
  // The tiny margin keeps a shot exactly on the edge of the window a success despite
  // floating-point rounding.
  const bool success = std::abs(measured - target) <= window + 1e-9;
  if (success) run.level_successes += 1;
  run.history.push_back({level, target, measured, success});
  events.push_back({success ? LadderEventKind::Success : LadderEventKind::Miss, 0});

  const std::uint32_t needed = run.setup.successes;
  const std::uint32_t per_level = run.setup.attempts;
  if (run.level_successes < needed) {
    // The level fails as soon as the shots left cannot supply the missing successes: with 3 needed
    // out of 5, three opening misses leave 2 shots for 3 successes. Signed values let the
    // difference go below zero.
    const std::int64_t left = static_cast<std::int64_t>(per_level) - run.level_shots;
    const std::int64_t missing = static_cast<std::int64_t>(needed) - run.level_successes;
    if (left >= missing) return events;
    // A failure drops back one level, or to the first with restart_on_fail; failing the first
    // level means playing it again.
    const std::size_t back = run.setup.restart_on_fail ? 0 : (run.level == 0 ? 0 : run.level - 1);
    run.level = back;
    run.level_shots = 0;
    run.level_successes = 0;
    events.push_back({LadderEventKind::LevelFailed, back});
    return events;
  }
  // Reached as soon as the needed successes are there, without playing the level's remaining
  // shots.
  const std::size_t next = run.level + 1;
  if (next >= run.levels.size()) {
    run.completed = true;
    run.best_level = run.levels.size() - 1;
    events.push_back({LadderEventKind::Completed, 0});
  } else {
    run.level = next;
    run.best_level = std::max(run.best_level, next);
    run.level_shots = 0;
    run.level_successes = 0;
    events.push_back({LadderEventKind::LevelPassed, next});
  }
  return events;
}

// Counts one stroke, plus a penalty stroke for water or out of bounds. Returns whether the hole
// ended for this player, with the strokes so far or, at the end, the recorded number.
std::pair<bool, std::uint32_t> op36_record_stroke(Op36Run& run, const ballflight::ShotEnd& end) {
  if (run.finished) return {false, 0};
  run.strokes += 1;
  bool holed = false;
  if (const auto* rest = std::get_if<ballflight::RestEnd>(&end)) {
    run.next_start = rest->pos;
  } else if (std::holds_alternative<ballflight::HoledEnd>(end)) {
    holed = true;
  } else if (const auto* water = std::get_if<ballflight::WaterEnd>(&end)) {
    run.strokes += 1;
    run.next_start = water->drop;
  } else {
    run.strokes += 1;  // out of bounds: replayed from the same place
  }
  if (!holed && run.strokes < run.stroke_cap) return {false, run.strokes};

  // A penalty can overshoot the cap: with a cap of 8, a ball into water after 7 strokes makes 9
  // and is recorded as 8.
  const std::uint32_t recorded = std::min(run.strokes, run.stroke_cap);
  if (run.player < run.cards.size() && run.hole < run.cards[run.player].size())
    run.cards[run.player][run.hole] = {1, recorded};
  run.strokes = 0;
  run.next_start.reset();
  run.holes_played += 1;
  run.player += 1;
  // The hole number rises only after the last player has ended the hole. After the last hole it is
  // set back to a valid index.
  if (run.player >= run.players.size()) {
    run.player = 0;
    run.hole += 1;
    if (run.hole >= run.holes) {
      run.hole = run.holes == 0 ? 0 : run.holes - 1;
      run.finished = true;
    }
  }
  return {true, recorded};
}

// Lists each player's longest counted drive, best first; of two equal drives the later one is
// kept. A player without a counted drive gets an empty entry that sorts as -1, behind totals of
// zero or more. Ties keep the playing order.
std::vector<std::pair<std::size_t, std::optional<DriveShot>>> long_drive_ranking(const LongDriveRun& run) {
  std::vector<std::pair<std::size_t, std::optional<DriveShot>>> out;
  for (std::size_t p = 0; p < run.players.size(); ++p) {
    std::optional<DriveShot> best;
    if (p < run.drives.size())
      for (const auto& d : run.drives[p])
        if (d.counted && (!best || d.total >= best->total)) best = d;
    out.emplace_back(p, best);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const double x = a.second ? a.second->total : -1.0;
    const double y = b.second ? b.second->total : -1.0;
    return x > y;
  });
  return out;
}

}  // namespace quorvane::practice
