// Shot start: turns the pending launch into a simulated shot over the course
// (putt or full shot, wind and gust, lie and slope adjustment, a flat
// reference flight for the raw carry) and classifies how it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "ballflight/simulate.hpp"
#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {

inline constexpr double cup_radius_m = 0.054;

// The seed of a shot: shots so far, hole index, player index and strokes.
std::uint64_t shot_seed(std::size_t shots, std::size_t hole, std::size_t player, std::int32_t strokes);

// Putt or full shot: a keyboard launch is a putt with the putter selected; a
// measured launch is one only from the fringe or the green, below 11.176 m/s,
// 6 degrees and 1500 rpm.
bool is_putt(const PendingLaunch& launch, ballflight::Lie lie, std::uint8_t aim_club);

// The rules' end of a finished simulation and its French text.
std::pair<ShotEnd, std::string> shot_end_of(const Course& course, const RoundRes& round, Mode mode,
                                            const ballflight::SimResult& result, const Point3& from);

// One simulated shot, ready to be played back (or sent online).
struct SimulatedShot {
  ballflight::SimResult result;
  ShotInfo shot;
  ShotEnd end;
  std::string end_text;
  Point3 from{};
  bool landed = false;
};

// Simulates `launch` for the round's current ball. Updates `wind` for the
// current hole. `shots_so_far` is the number of finished shots (seed).
SimulatedShot simulate_launch(PendingLaunch launch, const Course& course, const RoundRes& round, const Aim& aim,
                              const Settings& settings, Mode mode, Wind& wind, std::size_t shots_so_far);

// The whole shot start on the resources, once per frame.
void start_pending_shot(ShotState& state, const Course& course, const RoundRes& round, const Aim& aim,
                        const Settings& settings, Mode mode, Wind& wind, Toasts& toasts, PlayOnline* online);

void start_shot(engine::Res<Course> course, engine::Res<RoundRes> round, engine::Res<Aim> aim,
                engine::Res<Settings> settings, engine::Res<Mode> mode, engine::ResMut<Wind> wind,
                engine::ResMut<ShotState> state, engine::ResMut<Toasts> toasts,
                engine::OptResMut<PlayOnline> online);

}  // namespace quorvane::play
