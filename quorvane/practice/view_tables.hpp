// The tables of the practice windows as rows of cells, rebuilt every frame
// from the practice log, the running drill, the records and the settings:
// the shots table, the per-club grid, the dispersion legend, the live drill
// table and the results tables (ranking, skill, stations, ladder levels,
// bag measure, long drive, Operation 36 card). Each starts with its header
// row; "—" marks a missing value.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/practice/stats.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/practice/view_cells.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice::view {

// ---- shots and clubs --------------------------------------------------------------

// "shots_grid": one row per logged shot, newest first.
Rows shots_rows(std::span<const PracticeShot> shots, const Settings& settings);
// "clubs_grid": one row per club (and a small row of club speed and smash
// when the club has a club-head speed).
Rows clubs_rows(std::span<const ClubStats> clubs, const Settings& settings);

// ---- dispersion ----------------------------------------------------------------------

// The club text of every shot that is not a putt, in log order.
std::vector<std::string> dispersion_clubs(std::span<const PracticeShot> shots);
// The same in bag order (stable; texts that are no club code last), each
// text once.
std::vector<std::string> dispersion_club_list(std::span<const PracticeShot> shots);

// A plotted shot: its club (the log's text), lateral x (+ right) and
// distance y along the aim line, metres.
struct DispersionPoint {
  std::string_view club;
  double x = 0.0;
  double y = 0.0;
};
// One point per shot that is not a putt and whose club is not hidden: the
// first landing for carry, the rest point for total.
std::vector<DispersionPoint> dispersion_points(std::span<const PracticeShot> shots,
                                               std::span<const std::string> hidden, ShotMeasure measure);
std::vector<std::array<double, 2>> club_points(std::span<const DispersionPoint> points, std::string_view club);

// "disp_legend": per club with plotted points, its count, mean distance,
// mean side and spread.
Rows legend_rows(std::span<const std::string> clubs, std::span<const DispersionPoint> points,
                 const Settings& settings, std::string_view measure);

// ---- station drills ---------------------------------------------------------------------

// The misses of one player at stations [first, end), station after station.
std::vector<double> player_misses(const StationDrill& run, std::size_t player, std::size_t first, std::size_t end);
// One rating per station the player has tried, in station order.
std::vector<double> station_ratings(const StationDrill& run, std::size_t player);

// "test_players": the players of the running drill, the one to shoot in gold.
Rows live_drill_rows(const StationDrill& run, const Settings& settings);
// "res_rank_d": the distance challenges' results per player.
Rows skill_rows(const StationDrill& run, const Settings& settings);
// "res_rank": the ranking of a station drill with each player's record.
Rows ranking_rows(const StationDrill& run, const ChallengeStore& store, const Settings& settings);
// "res_st": one row per station with each player's result there.
Rows station_rows(const StationDrill& run, const Settings& settings);

// ---- the other drills --------------------------------------------------------------------

// "res_ladder": the levels played, with their shots and successes.
Rows ladder_rows(const LadderRun& run, const Settings& settings);
// "bag": the measured clubs with their mean carry and total.
Rows bag_rows(const BagRun& run, const Settings& settings);
// "drives": the long-drive leaderboard.
Rows drive_rows(const LongDriveRun& run, const Settings& settings);
// "op36_card": the Operation 36 card, one row per player.
Rows op36_rows(const Op36Run& run, const Settings& settings);

}  // namespace quorvane::practice::view
