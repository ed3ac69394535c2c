// Automatic play (--autoplay N): the game plays its own shots hole after
// hole, photographs the tee, the flight, the green and the trips into the
// shots folder, then shows the scorecard, prints the scores and ends the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/screenshot.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/start.hpp"
#include "quorvane/travel/trip.hpp"

namespace quorvane::app {

// The shots the run fires before it gives up on finishing its holes.
inline constexpr std::uint32_t autoplay_shot_limit = 400;

// "<folder>/<counter, 3 digits at least>_<label>.png"; the counter is raised.
std::filesystem::path autoplay_capture_name(Autoplay& run, std::string_view label);

// "SCORES " and, per player, "<name>=[Some(4), None, …]", separated by spaces.
std::string scores_line(const RoundRes& round);

// What the run sees this frame.
struct AutoplayView {
  float dt = 0.0f;
  bool range = false;  // the practice range
  const RoundRes* round = nullptr;
  const ShotState* shot = nullptr;
  const CamState* cam = nullptr;
  const travel::Travel* travel = nullptr;  // null: no trip state
  const PlayOnline* online = nullptr;      // null offline
  bool gfx_shots = false;                  // QUORVANE_GFX_SHOTS is set: address pictures too
};

// What the run does this frame, besides updating its own record.
struct AutoplayFrame {
  std::vector<std::string> pictures;  // labels, in order
  std::optional<std::string> scores;  // the final line for standard output
  std::optional<bool> outside_view;   // the cart seen from outside, during a trip
  bool open_scorecard = false;
  bool shoot = false;  // fire the next automatic shot
  bool exit = false;   // ask the application to end
};

// One frame of the run (the steps of its cycle: end phase, end decision,
// flight picture, trip pictures, the quiet moment, tee, green and address
// pictures, then the shot).
AutoplayFrame autoplay_step(Autoplay& run, const AutoplayView& view);

// One line per screenshot of `shots` that could not be written.
std::vector<std::string> screenshot_failures(const engine::Screenshots& shots);

// The engine system: every frame of a round, after the shot animation.
void run_autoplay(engine::Res<engine::Time> time, engine::ResMut<Autoplay> run, engine::ResMut<ShotState> shot,
                  engine::ResMut<Settings> settings, engine::ResMut<Rng> rng, engine::ResMut<UiFlags> flags,
                  engine::OptResMut<travel::Travel> travel, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<ClubTable> clubs, engine::Res<Aim> aim, engine::Res<Mode> mode,
                  engine::Res<CamState> cam, engine::OptRes<PlayOnline> online,
                  engine::ResMut<engine::Screenshots> screenshots, engine::MessageWriter<engine::AppExit> exit,
                  engine::Local<bool> told);

}  // namespace quorvane::app
