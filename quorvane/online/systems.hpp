// The systems that drive the online session each frame: keeping the relay
// connection drained (`net_poll`), taking up a start received from the host
// while in the menu (`net_start`), playing the online round's queued moves in
// relay order (`net_process`), and keeping the shot pipeline's `PlayOnline`
// view of the session up to date (`sync_play_online`).
//
// Each system is a thin wrapper over an engine-free step that tests call
// directly.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/log.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::online {

inline constexpr const char* course_missing_text = "Le parcours « {} » n'est pas sur ce PC.";
inline constexpr const char* course_differs_text =
    "Votre version du parcours diffère de celle de l'hôte : la partie reste synchronisée, le décor peut varier";

// ---- net_poll -----------------------------------------------------------------

// The players this peer brings: those of the saved settings while an online
// start replaced them, else those of the current settings (a copy).
std::vector<PlayerSetup> local_players(const online::Net& net, const Settings& settings);

// Handles what the relay delivered, then re-sends the roster while waiting
// in a room (never once a round has started).
// Writes the session's pending log lines to the game's log (dropped
// without one).
void write_log_lines(online::Net& net, const engine::Log* log);
void poll_session(online::Net& net, const Settings& settings, Toasts& toasts,
                  online::Clock::time_point now = online::Clock::now());

// ---- net_start ----------------------------------------------------------------

// Copies into `local` the host's round conditions and rules (and nothing of
// the display, sound, graphics, units, relay or launch-monitor settings),
// brought into the ranges of this game's settings pages.
void adopt_host_settings(Settings& local, const Settings& host);

// Takes up a start received from the host. True when the round should start
// (`pending` then holds the online start with the host's course folder).
bool take_online_start(online::Net& net, const CourseRoots& roots, Settings& settings, PendingStart& pending,
                       Toasts& toasts);

// ---- net_process --------------------------------------------------------------

// The launch record of the shot pipeline from the session's, and back, field
// by field.
ShotInfo shot_info_from_launch(const online::ShotLaunch& launch);
online::ShotLaunch shot_launch_from_info(const ShotInfo& shot);

// The shot to play from a received record, for the round's current player,
// with the playback at its start.
Flight flight_from_net_shot(const online::NetShot& shot, const RoundRes& round);

// Plays the queued moves while no shot is in progress and the pause has run
// out: at most one shot starts; actions apply at once. `prepare_next_shot`
// is called after an applied action when the round goes on.
void process_moves(online::Net& net, RoundRes& round, ShotState& state, history::RoundLog& log, Toasts& toasts,
                   const std::function<void()>& prepare_next_shot);

// ---- the shot pipeline's view -------------------------------------------------

// Refreshes the values of `online` from the session and points its hooks at
// it (`net` may be null: no session, the round is played locally).
void refresh_play_online(PlayOnline& online, online::Net* net);

// ---- engine systems -----------------------------------------------------------

void net_poll(engine::ResMut<online::Net> net, engine::Res<Settings> settings, engine::ResMut<Toasts> toasts,
              engine::OptRes<engine::Log> log);

// Runs while in the menu; requests `Playing` when the start is taken up.
void net_start(engine::ResMut<online::Net> net, engine::Res<CourseRoots> roots, engine::ResMut<Settings> settings,
               engine::ResMut<PendingStart> pending, engine::ResMut<engine::NextState<AppState>> next,
               engine::ResMut<Toasts> toasts);

void net_process(engine::ResMut<online::Net> net, engine::ResMut<RoundRes> round, engine::ResMut<ShotState> state,
                 engine::ResMut<history::RoundLog> log, engine::ResMut<Toasts> toasts, engine::Res<Course> course,
                 engine::Res<ClubTable> clubs, engine::ResMut<Aim> aim, engine::ResMut<Oc> oc,
                 engine::OptResMut<PlayOnline> online);

void sync_play_online(engine::OptResMut<online::Net> net, engine::ResMut<PlayOnline> online);

}  // namespace quorvane::online
