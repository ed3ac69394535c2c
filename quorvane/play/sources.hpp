// Where launches come from: the launch monitor (through the Open Connect
// server handle), automatic shots and the practice range's requests; and the
// aim and club chosen for the next shot, with the player information sent
// back to the launch monitor.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ballflight/clubs.hpp"
#include "common/line_budget.hpp"
#include "engine/ecs.hpp"
#include "engine/log.hpp"
#include "openconnect/server.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {

// The default clubs for the round's air (resource).
struct ClubTable {
  std::vector<ballflight::ClubRow> rows;
};

// The launch-monitor link (resource, lives for the whole run).
struct Oc {
  std::optional<std::string> last_error;
  std::optional<std::string> device;
  std::optional<openconnect::Server> server;  // none when it could not start
  std::uint32_t shots = 0;
  std::optional<bool> ready;
  // The player information last sent to the launch monitor.
  std::uint8_t last_club = 255;  // 255: nothing sent yet
  std::int64_t last_yards = 0;
  bool last_left_handed = false;
  // The log's lines about shots not played: a monitor that keeps sending
  // would otherwise fill the console with one line a shot.
  common::LineBudget refused_shot_lines;
};

// The generator of automatic shots (resource).
struct Rng {
  bool seeded = false;
  std::uint64_t state = 0;
};
inline constexpr std::uint64_t keyboard_rng_seed = 0xD80DCD7831849571ULL;

// The practice range's requests between shots (resource).
struct PracticeControl {
  std::optional<std::array<double, 2>> ball;
  std::optional<std::array<double, 2>> pin;
  std::uint8_t club = 255;  // 255: none
};

// --- launch monitor ----------------------------------------------------------

// The launch of a shot message in metric units, checked against the
// measurable range; the refusal is the toast's text. The message must carry
// ball data.
std::expected<PendingLaunch, std::string> launch_from_message(const openconnect::ShotMessage& message);

// Handles one event of the server. `online` may be null; a null `round`
// (no round running) refuses shots with a toast.
void handle_lm_event(const openconnect::Event& event, Oc& oc, ShotState& state, Toasts& toasts,
                     const PlayOnline* online, const RoundRes* round);

// Sends the player information to the launch monitor when it changed.
void lm_player_cache(Oc& oc, std::uint8_t club, double distance_m, bool left_handed);

// --- automatic shots ---------------------------------------------------------

// One xorshift64* draw in [0, 1), and a normal draw from two of them.
double rng_unit(std::uint64_t& state);
double rng_normal(std::uint64_t& state);

// Plays-like factor of a lie for automatic shots.
double auto_lie_factor(ballflight::Lie lie);

// A launch for the current ball toward the aim with the selected club,
// scattered by the skill setting; advances the generator.
ballflight::Launch auto_shot(const Course& course, const RoundRes& round, const Aim& aim,
                             std::span<const ballflight::ClubRow> rows, const Settings& settings, Rng& rng);

// --- aim ---------------------------------------------------------------------

// The current player's clubs, longest first (the defaults without a bag).
std::vector<ballflight::ClubRow> player_clubs(const RoundRes& round, std::span<const ballflight::ClubRow> rows);

// Aim and club for the next shot: the pin when in reach, else the best
// lay-up point of the hole, else as far as the longest club toward the pin.
void shot_target_distance(const Course& course, const RoundRes& round, std::span<const ballflight::ClubRow> rows,
                          Aim& aim, Oc& oc);

// Aims at a chosen point; false when it is within 1 m of the ball.
bool aim_and_club(const RoundRes& round, std::span<const ballflight::ClubRow> rows, Aim& aim, Oc& oc,
                  const Point3& point);

// Applies the practice range's requests (range only, between shots).
void apply_practice_requests(PracticeControl& control, RoundRes& round, Aim& aim, Oc& oc, const Course& course,
                             const ShotState& state, std::span<const ballflight::ClubRow> rows, Mode mode);

// Drains the launch monitor's events into the shot pipeline; the fate of
// each shot (played, or why not) goes to the log.
void poll_launch_monitor(engine::ResMut<Oc> oc, engine::ResMut<ShotState> state, engine::ResMut<Toasts> toasts,
                         engine::OptRes<PlayOnline> online, engine::OptRes<RoundRes> round,
                         engine::OptRes<engine::Log> log);

void apply_practice_control(engine::ResMut<PracticeControl> control, engine::ResMut<RoundRes> round,
                            engine::ResMut<Aim> aim, engine::ResMut<Oc> oc, engine::Res<Course> course,
                            engine::Res<ShotState> state, engine::Res<ClubTable> clubs, engine::Res<Mode> mode);

}  // namespace quorvane::play
