// Scoring of the practice drills: proximity points at a station, the skill
// rating of a miss, the ladder's success window and levels, Operation 36
// strokes and the long-drive ranking. Pure functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ballflight/vocabulary.hpp"
#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

// Records one attempt (miss in metres, holed) for the current station and
// player and moves the drill on. None, and nothing changed, when the drill
// is finished or past its last station.
std::optional<DrillAttempt> proximity_points(StationDrill& drill, double miss, bool holed);

// 100 points per try of every station (the most a player can score).
double drill_max_points(const StationDrill& drill);
// (player index, total points) in player order.
std::vector<std::pair<std::size_t, double>> player_points(const StationDrill& drill);
// (player index, total points), best first, ties in player order.
std::vector<std::pair<std::size_t, double>> drill_ranking(const StationDrill& drill);

// Skill rating 0..1100 of a miss at a distance (1000 = tour reference);
// `green` picks the putting table. A miss that is not finite rates 0.
double shot_rating(double miss, double distance, bool green);

// "Tour", "Scratch", "Index 10", "Index 20", "Index 30" or "Débutant".
const char* rating_label(double rating);

// The success half-width around a target (metres).
double ladder_window_m(const LadderWindow& window, double target);

// Records one ladder shot of `measured` metres; the events in order (empty
// once the ladder is completed).
std::vector<LadderEvent> ladder_attempt(LadderRun& run, double measured);

// Target of the current level in metres.
double ladder_current_target(const LadderRun& run);

// Counts one Operation 36 stroke that ended as `end`: (hole completed,
// strokes recorded for it). (false, 0) once the round is finished.
std::pair<bool, std::uint32_t> op36_record_stroke(Op36Run& run, const ballflight::ShotEnd& end);

// Per player (player index, best counted drive or none), longest first;
// players without a counted drive last; ties in player order.
std::vector<std::pair<std::size_t, std::optional<DriveShot>>> long_drive_ranking(const LongDriveRun& run);

}  // namespace quorvane::practice
