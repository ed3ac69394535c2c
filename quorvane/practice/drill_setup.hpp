// Building the running state of a drill: station drills, the 60-shot test's
// records key, the ladder presets and levels, the long-drive series, the
// Operation 36 round and the bag measure's defaults and record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

// A station drill at its first station, player and try; "Joueur 1" when no
// player is given; finished at once without stations.
StationDrill make_station_drill(StationDrillMode mode, std::string title, std::string key,
                                std::vector<std::string> players, std::vector<DrillStation> stations);

// A whole distance for records keys and titles: "50 yd" / "46 m".
std::string key_distance_text(double metres, bool yards);
// The same without blanks: "50yd".
std::string key_distance(double metres, bool yards);

// The records key of the dynamic holes: "builder:<distance>" with a fixed
// distance, else "dynamic:<min>-<max>:<targets>x<shots per target>"
// (distances without blanks, "dynamic:50yd-150yd:9x3").
std::string dynamic_record_key(const DynamicSetup& setup);

// "sixty:random:<measure>" or "sixty:<first>:<step>:<measure>".
std::string sixty_record_key(const SixtySetup& setup);
const char* measure_word(ShotMeasure m);

// Built-in ladders: 0 "Short Game", 1 "Full", 2 and above "Bridge".
LadderSetup ladder_preset_builtin(std::size_t index, bool yards);

// The level targets of a ladder in metres.
std::vector<double> ladder_levels(const LadderSetup& setup);
// A ladder at its first level; the successes needed are clamped to
// 1..attempts and the attempts raised to at least 1.
LadderRun make_ladder_run(LadderSetup setup);

LongDriveRun make_long_drive_run(std::vector<std::string> players, const LongDriveSetup& setup);

// An Operation 36 round: levels padded with 0, holes clamped to 1..9.
Op36Run make_op36_run(std::vector<std::string> players, std::vector<std::uint64_t> levels, std::uint64_t holes);

struct BagDefaults {
  std::vector<std::uint8_t> clubs;
  std::uint32_t shots = 5;
};
BagDefaults bag_measure_defaults();

BagRun make_bag_run(std::string player, std::vector<std::uint8_t> clubs, std::uint32_t shots_per_club);

// Per club with at least one measured shot, in the run's club order.
struct ClubAverage {
  std::uint8_t club = 0;
  std::uint64_t shots = 0;
  double carry = 0.0;
  double total = 0.0;
};
std::vector<ClubAverage> club_averages(const BagRun& run);
std::vector<BagClub> bag_club_records(std::span<const ClubAverage> clubs);

}  // namespace quorvane::practice
