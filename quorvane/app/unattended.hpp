// The unattended runs that the game root drives: the cycle test (menu and
// round in turn over the course library, then exit), the shot capture (a
// photograph of each shot in flight and at rest, then exit) and the exit of
// a run whose round could not start. Automatic play is in autoplay.hpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/screenshot.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/cli.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::app {

// The soak test of QUORVANE_CYCLE_TEST (resource).
struct CycleTest {
  std::uint64_t requested = 0;
  std::uint64_t done = 0;
  float timer = 0.0f;  // s in the current phase
  std::optional<std::uint64_t> announced;  // the cycle whose menu line is logged
};

// QUORVANE_CYCLE_TEST as a number of cycles; none when absent or unreadable.
std::optional<std::uint64_t> cycle_test_count(const std::optional<std::string>& value);

// The shot capture's own progress beside `Capture` (resource).
struct CaptureProgress {
  std::uint32_t file_counter = 0;
  float exit_timer = 0.0f;
  bool seen_in_flight = false;
  bool flight_taken = false;
  bool failures_told = false;  // unwritten pictures reported once
};

// "screenshots/lm_<counter, 3 digits at least>_<label>.png".
std::filesystem::path capture_file_path(std::uint32_t counter, std::string_view label);

// Requests one screenshot named for the capture and counts it.
void capture_file_name(engine::Screenshots& shots, CaptureProgress& progress, std::string_view label);

void run_cycle_test(engine::Res<engine::Time> time, engine::Res<engine::State<AppState>> state,
                    engine::ResMut<CycleTest> cycle, engine::ResMut<Settings> settings,
                    engine::ResMut<PendingStart> pending, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Res<menu::library::Library> library, engine::Res<engine::Log> log,
                    engine::MessageWriter<engine::AppExit> exit);

// Exits with an error when a picture could not be written.
void run_capture(engine::Res<engine::Time> time, engine::ResMut<Capture> capture,
                 engine::ResMut<CaptureProgress> progress, engine::Res<ShotState> shot,
                 engine::ResMut<engine::Screenshots> screenshots, engine::MessageWriter<engine::AppExit> exit);

// In the menu during an automatic play or a shot capture: nothing left to
// start (the round's course could not be read, or the round was left) ends
// the run with an error.
void unattended_start_failed(engine::Res<PendingStart> pending, engine::MessageWriter<engine::AppExit> exit);

}  // namespace quorvane::app
