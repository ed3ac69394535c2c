// Practice-range records shared by the practice range and the game root:
// the practice log, the set-up of every practice mode, the running drills,
// the custom tests and the practice records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "openconnect/messages.hpp"
#include "quorvane/shell/practice_mode.hpp"

namespace quorvane::practice {

// The practice modes and their set-up records, declared with the start
// request that carries them.
using shell::BagMode;
using shell::CourseChoice;
using shell::CustomMode;
using shell::CustomShot;
using shell::CustomTest;
using shell::DistanceChallengesMode;
using shell::DynamicSetup;
using shell::LadderFixed;
using shell::LadderPercent;
using shell::LadderSetup;
using shell::LadderWindow;
using shell::LongDriveSetup;
using shell::Op36Mode;
using shell::PlaygroundMode;
using shell::PracticeMode;
using shell::RangeMode;
using shell::ShotMeasure;
using shell::SixtySetup;
using shell::StationLie;

using openconnect::ClubData;

// One logged practice shot. Distances in metres, speeds in m/s, angles in
// degrees, spin in rpm.
struct PracticeShot {
  std::uint64_t number = 0;  // rows logged before this one, plus 1
  std::uint64_t time = 0;    // seconds since 1970 UTC at logging
  std::string player;
  std::string club;    // two-letter club code
  std::string source;  // launch monitor name, or "clavier"
  bool putt = false;
  double ball_speed = 0.0;
  double launch_angle = 0.0;  // vertical
  double direction = 0.0;     // horizontal
  double total_spin = 0.0;
  double spin_axis = 0.0;
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double descent = 0.0;
  double carry_raw = 0.0;  // same launch over flat ground without wind
  std::optional<double> carry_lm;
  std::optional<double> to_pin;
  std::optional<ClubData> club_data;
  std::string outcome;
  std::string drill;  // empty without a drill
  std::optional<double> target;
  std::pair<double, double> landing{};  // first landing (lateral, distance) from the start along the aim line
  std::pair<double, double> rest{};     // rest point, likewise
};

// Where a logged shot stopped (x, y, height) and with which club.
struct ShotMark {
  std::array<double, 3> rest{};
  std::string club;
};

// The shots of the practice session, in logging order.
struct PracticeLog {
  std::vector<PracticeShot> shots;
  std::vector<ShotMark> marks;
};

// The start and first landing of the last shot seen in flight.
struct LandingCache {
  bool has_shot = false;
  std::array<double, 2> start{};
  bool landed = false;
  std::array<double, 2> landing{};
};

// ---- Stations ------------------------------------------------------------------

using Measure = ShotMeasure;
using PracticeLie = StationLie;

inline constexpr std::uint8_t no_club = 255;

// One station of a station drill. Distances in metres.
struct DrillStation {
  std::string label;
  double distance_m = 0.0;
  double lateral_m = 0.0;  // sideways offset of the target, + east
  std::uint32_t attempts = 1;  // per player
  ShotMeasure measure = ShotMeasure::Total;
  StationLie lie = StationLie::Fairway;
  std::uint8_t club = no_club;  // club index imposed, 255 none
  friend bool operator==(const DrillStation&, const DrillStation&) = default;
};

struct DrillAttempt {
  double miss_m = 0.0;
  double points = 0.0;  // 0..100
  bool holed = false;
  friend bool operator==(const DrillAttempt&, const DrillAttempt&) = default;
};
using StationAttempt = DrillAttempt;

// The kind of a station drill.
enum class StationDrillMode : std::uint8_t {
  DynamicHoles = 0,
  Builder = 1,
  Playground = 2,
  Sixty = 3,
  DistanceChallenges = 4,
  Custom = 5,
};

// The running state of a station drill.
struct StationDrill {
  StationDrillMode mode = StationDrillMode::DynamicHoles;
  std::string title;
  std::string key;  // records key of the best scores
  std::vector<std::string> players;  // never empty
  std::vector<DrillStation> stations;
  std::vector<std::vector<std::vector<DrillAttempt>>> attempts;  // [station][player]
  std::size_t station = 0;
  std::size_t player = 0;
  std::uint64_t station_number = 1;  // +1 per completed station, laps included
  std::uint32_t attempt = 0;
  std::uint32_t lap = 0;
  bool looping = false;
  bool finished = false;
};
using StationRun = StationDrill;

// ---- Ladder --------------------------------------------------------------------

using LadderPreset = LadderSetup;

struct LadderShot {
  std::size_t level = 0;
  double target = 0.0;
  double measured = 0.0;
  bool success = false;
  friend bool operator==(const LadderShot&, const LadderShot&) = default;
};

struct LadderRun {
  LadderSetup setup;
  std::vector<double> levels;  // targets in metres, at least one
  std::size_t level = 0;
  std::size_t best_level = 0;
  std::uint32_t level_shots = 0;
  std::uint32_t level_successes = 0;
  std::uint32_t shots = 0;
  std::vector<LadderShot> history;
  bool completed = false;
};

enum class LadderEventKind : std::uint8_t { Success, Miss, LevelPassed, LevelFailed, Completed };
struct LadderEvent {
  LadderEventKind kind = LadderEventKind::Success;
  std::size_t level = 0;  // the new level of LevelPassed / LevelFailed
  friend bool operator==(const LadderEvent&, const LadderEvent&) = default;
};

// ---- Ultimate Long Drive ---------------------------------------------------------


struct DriveShot {
  double total = 0.0;
  double carry = 0.0;
  double lateral = 0.0;  // x of the rest point
  double along = 0.0;    // y of the rest point
  bool counted = false;  // stopped inside the grid
  friend bool operator==(const DriveShot&, const DriveShot&) = default;
};

struct LongDriveRun {
  std::optional<double> timer;  // remaining seconds of the running series
  std::vector<std::string> players;
  std::vector<std::vector<DriveShot>> drives;  // per player
  LongDriveSetup setup;
  std::size_t player = 0;
  std::uint32_t series = 1;
  bool finished = false;
};

// ---- Operation 36 ----------------------------------------------------------------

struct Op36Hole {
  std::uint32_t done = 0;
  std::uint32_t strokes = 0;
  friend bool operator==(const Op36Hole&, const Op36Hole&) = default;
};

struct Op36Run {
  std::optional<std::array<double, 3>> next_start;  // none: the hole's start
  std::vector<std::string> players;
  std::vector<std::uint64_t> levels;  // per player
  std::vector<std::vector<Op36Hole>> cards;  // [player][hole]
  std::uint64_t holes = 9;
  std::size_t hole = 0;
  std::size_t player = 0;
  std::uint64_t holes_played = 1;
  std::uint32_t strokes = 0;
  std::uint32_t stroke_cap = 10;
  bool finished = false;
};

// ---- Bag measure -------------------------------------------------------------------

struct BagRun {
  std::string player;
  std::vector<std::uint8_t> clubs;  // club code indices, in measuring order
  std::uint32_t shots_per_club = 5;
  std::vector<std::vector<std::pair<double, double>>> measured;  // (carry, total) per club
  std::size_t club = 0;
  std::uint32_t completed = 0;
  bool finished = false;
  bool profile_saved = false;  // the measured carries reached the configuration file
};

// ---- Set-up records and custom tests (the records themselves are the
// shell's, since a practice start names its mode in `PendingStart`) --------

using SixtySettings = SixtySetup;

// One file of the custom-tests folder: its key ("custom:<stem>") and the test
// or the text of what is wrong with it.
struct CustomTestEntry {
  std::filesystem::path path;
  std::string key;
  std::variant<CustomTest, std::string> test;
};

// ---- Running drill -------------------------------------------------------------------

using DrillRun = std::variant<StationDrill, LadderRun, LongDriveRun, Op36Run, BagRun>;

struct ActiveDrill {
  std::optional<std::uint64_t> applied;  // layout key last applied
  DrillRun run;
  std::string venue;
  std::optional<std::string> last_message;
  PracticeMode mode;
  bool ready = false;
  bool saved = false;
  bool on_course = false;
  bool no_record = false;
  bool stopped = false;
};

// ---- Practice records (challenges.json) ---------------------------------------------

struct BestScore {
  std::string test;
  std::string name;
  std::string player;
  double score = 0.0;
  double max = 0.0;
  std::string date;
  friend bool operator==(const BestScore&, const BestScore&) = default;
};

struct DistanceScore {
  std::uint64_t challenge = 0;
  std::string player;
  double rating = 0.0;
  double avg_miss_m = 0.0;
  std::uint32_t shots = 0;
  std::string date;
  friend bool operator==(const DistanceScore&, const DistanceScore&) = default;
};

struct LadderScore {
  std::string ladder;
  std::string player;
  std::uint64_t levels_done = 0;
  std::uint64_t levels = 0;
  bool completed = false;
  std::uint32_t shots = 0;
  std::string date;
  friend bool operator==(const LadderScore&, const LadderScore&) = default;
};

struct DriveScore {
  std::string player;
  double total_m = 0.0;
  double width_m = 0.0;
  std::string date;
  friend bool operator==(const DriveScore&, const DriveScore&) = default;
};

struct Op36Round {
  std::uint64_t level = 0;
  std::uint32_t score = 0;
  std::uint64_t holes = 0;
  std::string course;
  std::string date;
  friend bool operator==(const Op36Round&, const Op36Round&) = default;
};

struct Op36Progress {
  std::string player;
  std::uint64_t level = 0;
  std::vector<Op36Round> rounds;
  friend bool operator==(const Op36Progress&, const Op36Progress&) = default;
};

// One measured club of a bag record (not the profile's two-field bag entry).
struct BagClub {
  std::string club;
  double carry_m = 0.0;
  double total_m = 0.0;
  std::uint64_t shots = 0;
  friend bool operator==(const BagClub&, const BagClub&) = default;
};

struct BagRecord {
  std::string player;
  std::string date;
  std::vector<BagClub> clubs;
  friend bool operator==(const BagRecord&, const BagRecord&) = default;
};

struct ChallengeStore {
  std::vector<BestScore> best;
  std::vector<DistanceScore> distance;
  std::vector<LadderScore> ladder;
  std::vector<DriveScore> long_drive;
  std::vector<Op36Progress> op36;
  std::vector<BagRecord> bag;
  friend bool operator==(const ChallengeStore&, const ChallengeStore&) = default;
};

// ---- Practice set-up (the practice page's choices) ----------------------------------

struct PracticeSetup {
  std::uint8_t page = 0;  // the practice page's chosen mode, 0-9
  std::uint8_t units_applied = 2;  // 0 yards, 1 metres, 2 never re-based
  DynamicSetup dynamic;
  bool dynamic_builder = false;
  double builder_distance = 91.44;
  std::size_t ladder_preset = 0;
  LadderSetup ladder;
  std::uint32_t playground_shots = 0;
  SixtySetup sixty;
  std::uint32_t challenge_shots = 0;
  LongDriveSetup long_drive;
  std::optional<std::uint64_t> op36_level;
  bool op36_on_range = false;
  std::optional<CourseChoice> course;
  std::vector<std::uint8_t> bag_clubs{0, 2, 4, 18, 11, 12, 13, 14, 15, 22, 23, 24, 25};
  std::uint32_t bag_shots = 5;
  std::vector<CustomTestEntry> custom_tests;
  std::size_t custom_selected = 0;
  bool custom_loaded = false;
  ChallengeStore store;
  bool store_damaged = false;  // the records file did not read: kept aside before it is written
};

}  // namespace quorvane::practice
