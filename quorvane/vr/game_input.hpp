// VR presses turned into game actions between shots: aim at the pointed
// spot, change club with the stick, back to the automatic aim, test shot.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::inline course {
struct Course;
struct Origin;
}  // namespace quorvane::course
namespace quorvane::inline play {
struct ClubTable;
struct PlayOnline;
struct Aim;
struct Oc;
struct ShotState;
struct Rng;
}  // namespace quorvane::play
namespace quorvane::inline rules {
struct RoundRes;
}  // namespace quorvane::rules
namespace quorvane::inline settings {
struct Settings;
}  // namespace quorvane::settings

namespace quorvane::vr {

// The clubs the stick cycles through: the bag's codes in code order, then
// "PT" (26) unless the bag already ends with it. Never empty.
std::vector<std::uint8_t> club_cycle(std::span<const std::uint8_t> bag_codes_sorted);
// The club one step forward (`next`) or backward from `current`, wrapping;
// a club not in the list counts as the first position.
std::uint8_t step_club(std::span<const std::uint8_t> cycle, std::uint8_t current, bool next);

// Whether VR presses may act this frame: between shots (no flight, pause
// run out, no pending launch), round not over, and not another peer's turn.
bool may_act(const ShotState& shot, const RoundRes& round, const PlayOnline* online);

// Applies the frame's presses to the round, in the order aim, club change,
// automatic aim, test shot.
void apply_input(const VrInput& input, const Origin& origin, const Course& course, const RoundRes& round,
                 const ClubTable& clubs, const Settings& settings, const PlayOnline* online, Aim& aim, Oc& oc,
                 ShotState& shot, Rng& rng);

// The system (main update, in a round, after the camera controller, before
// the rig set).
void apply_game_input(engine::Res<VrInput> input, engine::Res<Origin> origin, engine::Res<Course> course,
                      engine::Res<RoundRes> round, engine::Res<ClubTable> clubs, engine::Res<Settings> settings,
                      engine::OptRes<PlayOnline> online, engine::ResMut<Aim> aim, engine::ResMut<Oc> oc,
                      engine::ResMut<ShotState> shot, engine::ResMut<Rng> rng);

}  // namespace quorvane::vr
