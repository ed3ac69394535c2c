// The practice modes and their set-up records: what a practice start asks
// for. They live here because the start request (`PendingStart`) carries
// the mode from the menu or the practice page to the round's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvane::inline shell {

// How a station's distance is judged: at the first landing or at rest.
enum class ShotMeasure : std::uint8_t { Carry = 0, Total = 1 };
// The start lie of a station (its own list, not the round's lie).
enum class StationLie : std::uint8_t { Tee = 0, Fairway = 1, Rough = 2, Bunker = 3, Fringe = 4, Green = 5 };

struct LadderPercent {
  double pct = 10.0;
  double min_m = 2.7432;
  friend bool operator==(const LadderPercent&, const LadderPercent&) = default;
};
struct LadderFixed {
  double half_m = 0.0;
  friend bool operator==(const LadderFixed&, const LadderFixed&) = default;
};
// The success window around each target.
using LadderWindow = std::variant<LadderPercent, LadderFixed>;

// A ladder's settings; start, end and step are in the ladder's unit.
struct LadderSetup {
  LadderWindow window = LadderPercent{};
  std::string name = "Short Game";
  double start = 25.0;
  double end = 80.0;
  double step = 10.0;
  std::uint32_t successes = 2;
  std::uint32_t attempts = 2;
  bool yards = true;
  ShotMeasure measure = ShotMeasure::Carry;
  bool restart_on_fail = false;  // back to the first level after a failed level
  friend bool operator==(const LadderSetup&, const LadderSetup&) = default;
};

struct LongDriveSetup {
  double grid_width_m = 45.72;
  std::uint32_t balls = 6;
  std::uint32_t timer_s = 150;  // 0: no time limit
  friend bool operator==(const LongDriveSetup&, const LongDriveSetup&) = default;
};

struct DynamicSetup {
  std::optional<double> builder;  // fixed distance of the builder mode, m
  double min_m = 45.72;
  double max_m = 137.16;
  std::uint64_t seed = 0;  // 0: a fresh seed at start
  std::uint32_t shots_per_target = 3;
  std::uint32_t targets = 9;
  bool yards = true;
  friend bool operator==(const DynamicSetup&, const DynamicSetup&) = default;
};

struct SixtySetup {
  double first = 45.72;
  double step = 9.144;
  double random_min = 36.576;
  double random_max = 137.16;
  std::uint64_t seed = 0;
  bool random = false;
  ShotMeasure measure = ShotMeasure::Total;
  bool yards = true;
  friend bool operator==(const SixtySetup&, const SixtySetup&) = default;
};

// A course of the library: name, folder and the library's flag.
struct CourseChoice {
  std::string name;
  std::filesystem::path folder;
  std::uint8_t flag = 0;
  friend bool operator==(const CourseChoice&, const CourseChoice&) = default;
};

struct CustomShot {
  double distance = 0.0;  // in the test's unit
  StationLie lie = StationLie::Fairway;
  std::uint32_t attempts = 1;
  std::optional<ShotMeasure> measure;
  std::optional<std::string> label;
  friend bool operator==(const CustomShot&, const CustomShot&) = default;
};

struct CustomTest {
  std::string name;
  std::string description;
  std::string unit = "yd";
  ShotMeasure measure = ShotMeasure::Total;
  std::vector<CustomShot> shots;
  friend bool operator==(const CustomTest&, const CustomTest&) = default;
};

struct RangeMode {
  friend bool operator==(const RangeMode&, const RangeMode&) = default;
};
struct PlaygroundMode {
  std::uint32_t shots = 1;
  friend bool operator==(const PlaygroundMode&, const PlaygroundMode&) = default;
};
struct DistanceChallengesMode {
  std::vector<std::size_t> chosen;  // none: all fifteen
  std::uint32_t shots = 1;
  friend bool operator==(const DistanceChallengesMode&, const DistanceChallengesMode&) = default;
};
struct Op36Mode {
  std::optional<std::uint64_t> level;  // none: each player's own progress
  std::optional<CourseChoice> course;
  friend bool operator==(const Op36Mode&, const Op36Mode&) = default;
};
struct CustomMode {
  std::string key;
  CustomTest test;
  friend bool operator==(const CustomMode&, const CustomMode&) = default;
};
struct BagMode {
  std::vector<std::uint8_t> clubs;
  std::uint32_t shots = 5;
  friend bool operator==(const BagMode&, const BagMode&) = default;
};

// What to practise; the variant index is the mode's number 0..9.
using PracticeMode = std::variant<RangeMode, DynamicSetup, PlaygroundMode, LadderSetup, SixtySetup,
                                  DistanceChallengesMode, LongDriveSetup, Op36Mode, CustomMode, BagMode>;

}  // namespace quorvane::shell
