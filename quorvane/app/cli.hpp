// The command line and the environment switches that the program reads
// before any engine application exists, and the start-up values derived
// from them: course folders, settings overrides, the round waiting to start,
// the unattended runs, the seed, the ghost round and the window size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quorvane/settings/config.hpp"
#include "quorvane/settings/enums.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/settings/vocabulary.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::app {

// The options as read from the command line.
struct CliOptions {
  std::optional<std::uint64_t> autoplay;
  std::optional<std::uint64_t> seed;
  std::vector<std::filesystem::path> courses;
  std::vector<std::string> players;
  std::filesystem::path shots_dir = "screenshots";
  std::optional<std::filesystem::path> course;
  std::optional<std::string> relay;
  std::optional<std::string> host_room;
  std::optional<std::string> join_room;
  std::optional<std::filesystem::path> ghost;
  std::optional<std::string> backend;  // lower case
  std::optional<std::uint32_t> capture_shots;
  std::optional<HoleSelection> holes;
  std::optional<std::uint16_t> port;
  std::optional<std::uint8_t> vr_quality;
  bool handicap = false;
  bool menu_captures = false;
  bool range = false;
  bool aids = false;
  VrMode vr = VrMode::Off;
  std::optional<Rotation> rotation;
  std::optional<TravelMode> travel;
  std::optional<GraphicsQuality> graphics;
  std::optional<Format> format;
};

// The usage text: seven lines, each ended by a line break.
extern const std::string_view usage_text;

// What a scan of the arguments (without the program name) gives: the
// options, the complaints about unknown arguments (each a whole line for
// standard error, in order) and whether -h/--help stopped the scan.
struct CliScan {
  CliOptions options;
  std::vector<std::string> complaints;
  bool help = false;
};
CliScan scan_command_line(std::span<const std::string> args);

// One player per name, in order (handicap 0, team 0, no tee, right-handed,
// empty bag).
std::vector<PlayerSetup> players_from_names(std::span<const std::string> names);

// --courses folders, "courses" beside the executable (when its path is
// known), "courses" in the data folder, then "courses" and "out" in the
// working folder. Nothing is checked; duplicates stay.
CourseRoots course_roots(const CliOptions& options, const std::optional<std::filesystem::path>& executable);

// Writes the command-line overrides into the settings, in their fixed order.
void apply_cli_overrides(const CliOptions& options, Settings& settings);

// Start-up values for the application.
struct Startup {
  CliOptions options;
  CourseRoots roots;
  Config config;
  ConfigAccess access;
  PendingStart pending;
  std::optional<OnlineAuto> online;
  std::optional<Autoplay> autoplay;
  std::optional<Capture> capture;
  GhostChoice ghost;
  std::optional<std::uint64_t> rng_state;  // none: the generator seeds itself
  std::uint32_t window_width = 1600;
  std::uint32_t window_height = 900;
  // QUORVANE_VK_REPORT=SECONDS: the renderer's holdings (live Vulkan objects,
  // its tables) logged that often; 0: never.
  double holdings_report_seconds = 0.0;
};

// A start-up that ends the process before any window: the text for standard
// error and the exit code.
struct StartupExit {
  std::string message;
  int exit_code = 2;
};

// Everything `main` derives before the application is built. `load` gives
// the configuration file's content for attended runs.
std::variant<Startup, StartupExit> prepare_startup(const CliOptions& options, const EnvLookup& env,
                                                   const std::optional<std::filesystem::path>& executable,
                                                   const std::function<Config()>& load = load_config);

// QUORVANE_WINDOW as "WxH"; 1600 × 900 when absent, not UTF-8 or unreadable.
std::pair<std::uint32_t, std::uint32_t> window_size(const std::optional<std::string>& value);

// QUORVANE_VK_REPORT as whole seconds; 0 (never) when absent or unreadable.
double report_interval(const std::optional<std::string>& value);

// The seeded generator state of --seed N: N × 0x9E3779B97F4A7C15 (wrapping)
// with its lowest bit set.
std::uint64_t seeded_rng_state(std::uint64_t seed);

}  // namespace quorvane::app
