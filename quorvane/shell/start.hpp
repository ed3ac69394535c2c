// What the start-up hands to the rest of the game: the folders searched for
// courses, the round waiting to start, the unattended runs asked for, the
// ghost round and the VR mode, and the reader of the environment switches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/shell/practice_mode.hpp"

namespace quorvane::inline shell {

enum class VrMode : std::uint8_t { Off, Headset, BenchSimulation };

// The ordered folders searched for courses (resource).
struct CourseRoots {
  std::vector<std::filesystem::path> folders;
  // Those of `folders` the player added in the menu (kept in the
  // configuration file), listed with their reason when they give nothing.
  std::vector<std::filesystem::path> added;
};

// The round waiting to start (resource, always present).
struct PendingStart {
  struct CourseFolder {
    std::filesystem::path folder;
    bool operator==(const CourseFolder&) const = default;
  };
  struct OnlineFolder {
    std::filesystem::path folder;
    bool operator==(const OnlineFolder&) const = default;
  };
  struct PracticeRange {
    bool operator==(const PracticeRange&) const = default;
  };
  // A practice session in a given mode: on the range, or on the course that
  // an Operation 36 mode names.
  struct Practice {
    PracticeMode mode;
    bool operator==(const Practice&) const = default;
  };
  std::variant<std::monostate, CourseFolder, OnlineFolder, PracticeRange, Practice> request;
  bool empty() const { return std::holds_alternative<std::monostate>(request); }
};

// The unattended online demonstration (resource, only when asked for).
struct OnlineAuto {
  std::string relay;
  std::string room;
  std::optional<std::filesystem::path> course;
  bool host = false;
  float timer = 0.0f;
  std::uint32_t phase = 0;
  // Connection attempts that failed in a row, and the wait before the next.
  std::uint32_t failures = 0;
  float retry_in = 0.5f;
  bool attempting = false;
  std::string unreachable;  // why the last attempt failed
};

// Automatic play of N holes (resource, only with --autoplay), with the run's
// progress: which pictures were taken, the timers of the shot cycle and of
// the end.
struct Autoplay {
  // (hole index, player index) of the last tee picture; (hole index,
  // strokes) of the last green and address pictures.
  std::optional<std::pair<std::size_t, std::size_t>> tee_mark;
  std::optional<std::pair<std::size_t, std::int32_t>> green_mark;
  std::optional<std::pair<std::size_t, std::int32_t>> address_mark;
  std::filesystem::path folder{"screenshots"};
  bool trip_armed = false;
  std::uint32_t trip_number = 0;
  std::uint64_t holes = 1;  // the run ends when the current hole index reaches it
  std::uint64_t trip_shots = 0;
  float ready = 0.0f;       // seconds the ball has been ready to play
  std::uint32_t file_counter = 0;
  float end_timer = -1.0f;  // negative while playing
  std::uint32_t shots = 0;
  std::uint32_t trip_total = 0;
  bool flight_taken = false;
  bool gave_up = false;     // stopped by the shot limit: the run did not finish its holes
};

// Photographs of N shots (resource, only with --capture-shots).
struct Capture {
  std::uint32_t shots = 1;
  std::uint32_t taken = 0;
  std::uint32_t frames = 0;
};

// The saved round to play against (resource, always present).
struct GhostChoice {
  std::optional<std::filesystem::path> path;
  std::uint64_t player = 0;
};

// Reads an environment switch: none when absent. Bytes as the environment
// holds them.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

}  // namespace quorvane::shell
