// What the start-up hands to the rest of the game: the folders searched for
// courses, the round waiting to start, the unattended runs asked for, the
// ghost round and the VR mode, and the reader of the environment switches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvane::inline shell {

enum class VrMode : std::uint8_t { Off, Headset, BenchSimulation };

// The ordered folders searched for courses (resource).
struct CourseRoots {
  std::vector<std::filesystem::path> folders;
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
  std::variant<std::monostate, CourseFolder, OnlineFolder, PracticeRange> request;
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
};

// Automatic play of N holes (resource, only with --autoplay); the run's own
// progress lives with its system.
struct Autoplay {
  std::uint64_t holes = 1;
  std::filesystem::path shots_dir;
  float elapsed = -1.0f;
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
