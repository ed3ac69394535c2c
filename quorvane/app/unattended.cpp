/*
 * Drives runs without a player by small state machines that are stepped by repeated calls and keep
 * their progress in resources. The cycle test swaps between menu and round on one shared timer,
 * handing the next course over through PendingStart before it asks for the Playing state. The shot
 * capture watches ShotState, queues two pictures per shot and waits a little before judging the
 * result. The runs end by writing an AppExit message, whose code tells the caller whether they
 * succeeded.
 */
#include "quorvane/app/unattended.hpp"

#include <cmath>
#include <cstdio>

#include "common/format.hpp"
#include "common/number_parse.hpp"
#include "common/utf8.hpp"
#include "quorvane/app/autoplay.hpp"

namespace quorvane::app {

std::optional<std::uint64_t> cycle_test_count(const std::optional<std::string>& value) {
  if (!value || !common::is_valid_utf8(*value)) return std::nullopt;
  return common::parse_uint<std::uint64_t>(*value);
}

std::filesystem::path capture_file_path(std::uint32_t counter, std::string_view label) {
  return std::filesystem::path("screenshots") / common::format("lm_{:03}_{}.png", counter, label);
}

// The path is built before the counter moves, so numbering starts at 000 and runs on across both
// labels: a first shot gives lm_000_vol.png, then lm_001_repos.png.
void capture_file_name(engine::Screenshots& shots, CaptureProgress& progress, std::string_view label) {
  shots.save_to_disk(capture_file_path(progress.file_counter, label));
  progress.file_counter += 1;
}

void run_cycle_test(engine::Res<engine::Time> time, engine::Res<engine::State<AppState>> state,
                    engine::ResMut<CycleTest> cycle, engine::ResMut<Settings> settings,
                    engine::ResMut<PendingStart> pending, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Res<menu::library::Library> library, engine::Res<engine::Log> log,
                    engine::MessageWriter<engine::AppExit> exit) {
  const auto& courses = library->courses;
  if (courses.empty()) {
    // Without a course the soak test has nothing to cycle through: it ends
    // at once and says so instead of waiting for ever.
    if (library->scanned) {
      log->error("[cycle] aucun parcours dans la bibliothèque : test impossible");
      exit.write(engine::AppExit::error(1));
    }
    // Until the library has been scanned an empty list proves nothing, so the test waits here with
    // its timer stopped.
    return;
  }
  cycle->timer += time->delta();
  if (state->current == AppState::Playing) {
    // A round counts as a cycle only after more than 15 s in play. Resetting the timer here lets
    // the menu phase start from zero.
    if (cycle->timer > 15.0f) {
      cycle->done += 1;
      next->set(AppState::Menu);
      cycle->timer = 0.0f;
    }
    return;
  }
  if (cycle->done < cycle->requested) {
    // The modulo wraps round the library: five cycles over three courses play indexes 0, 1, 2, 0,
    // 1.
    const std::size_t index = static_cast<std::size_t>(cycle->done % courses.size());
    const auto& [name, folder] = courses[index];
    // Once per cycle, even when the first frames of the menu take no time.
    if (cycle->announced != cycle->done) {
      cycle->announced = cycle->done;
      settings->course = index;
      log->info(common::format("[cycle] {} / {} : menu, parcours {}", cycle->done + 1, cycle->requested, name));
    }
    // The menu stays up for more than 8 s. The request is filled in before the state change, so
    // the round has its course folder when it starts.
    if (cycle->timer > 8.0f) {
      pending->request = PendingStart::CourseFolder{folder};
      next->set(AppState::Playing);
      cycle->timer = 0.0f;
    }
    return;
  }
  log->info(common::format("[cycle] {} cycles terminés", cycle->done));
  exit.write(engine::AppExit::success());
}

void run_capture(engine::Res<engine::Time> time, engine::ResMut<Capture> capture,
                 engine::ResMut<CaptureProgress> progress, engine::Res<ShotState> shot,
                 engine::ResMut<engine::Screenshots> screenshots, engine::MessageWriter<engine::AppExit> exit) {
  std::error_code ignored;
  std::filesystem::create_directories("screenshots", ignored);
  if (!shot->flight) {
    // A picture at rest needs a flight seen earlier and a pause strictly between 0 and 0.8 s.
    // Clearing seen_in_flight stops the same pause from being counted again on the next frame.
    if (progress->seen_in_flight && shot->pause > 0.0f && shot->pause < 0.8f) {
      progress->seen_in_flight = false;
      progress->flight_taken = false;
      capture->taken += 1;
      capture_file_name(*screenshots, *progress, "repos");
    }
  } else {
    progress->seen_in_flight = true;
    const double clock = shot->flight->clock;
    // One picture per flight, once past half the flight time: for a 6 s flight, the first frame
    // with a clock above 3 s.
    if (!progress->flight_taken && std::isfinite(clock) && clock > 0.5 * shot->flight->result.flight_time) {
      progress->flight_taken = true;
      capture_file_name(*screenshots, *progress, "vol");
    }
  }
  if (capture->taken >= capture->shots) {
    progress->exit_timer += time->delta();
    // The wait of over 1 s after the last shot gives pending pictures time to be written before
    // failures are read.
    if (progress->exit_timer > 1.0f) {
      const auto failures = screenshot_failures(*screenshots);
      if (!progress->failures_told) {
        for (const auto& line : failures) std::fprintf(stderr, "%s\n", line.c_str());
        progress->failures_told = true;
      }
      exit.write(failures.empty() ? engine::AppExit::success() : engine::AppExit::error(1));
    }
  }
}

void unattended_start_failed(engine::Res<PendingStart> pending, engine::MessageWriter<engine::AppExit> exit) {
  if (pending->empty()) exit.write(engine::AppExit::error(1));
}

}  // namespace quorvane::app
