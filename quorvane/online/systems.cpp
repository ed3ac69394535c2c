/*
 * Joins the network session to the local game. net_poll takes in messages, net_start turns a
 * received start into settings and a course to load, and net_process plays queued moves into the
 * round. refresh_play_online gives the shot pipeline its view of the session and the hooks through
 * which shots and actions are sent. A shot or action goes out through those hooks, and moves
 * change the round when they are taken from the queue in the Net resource that these systems
 * share.
 */
#include "quorvane/online/systems.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "common/format.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/settings/ranges.hpp"

namespace quorvane::online {

// ---- net_poll -----------------------------------------------------------------

std::vector<PlayerSetup> local_players(const online::Net& net, const Settings& settings) {
  // During a game taken from a host, settings.game holds the host's players; this machine's own
  // are then in saved_settings.
  return net.saved_settings ? net.saved_settings->game.players : settings.game.players;
}

// Messages are handled first, so the roster condition is read from the session as they leave it.
// The roster is synchronised only in a room where no game exists yet.
void poll_session(online::Net& net, const Settings& settings, Toasts& toasts, online::Clock::time_point now) {
  const std::vector<PlayerSetup> players = local_players(net, settings);
  online::handle_incoming(net, players, toasts, now);
  if (net.connected && net.room && !net.game) online::sync_roster(net, players);
}

void write_log_lines(online::Net& net, const engine::Log* log) {
  if (net.log_lines.empty()) return;
  if (log) {
    for (const std::string& line : net.log_lines) log->warn(line);
  }
  // Cleared even without a log, so the lines cannot pile up.
  net.log_lines.clear();
}

// ---- net_start ----------------------------------------------------------------

void adopt_host_settings(Settings& local, const Settings& host) {
  // Copies only the members named here; every other setting keeps the local player's value. The
  // range check has to come last, since it works on the copied values.
  local.game = host.game;
  local.elevation_override = host.elevation_override;
  local.tee_rank = host.tee_rank;
  local.pin_day = host.pin_day;
  local.holes = host.holes;
  local.stimp = host.stimp;
  local.green_firmness = host.green_firmness;
  local.fairway_firmness = host.fairway_firmness;
  local.wind_preset = host.wind_preset;
  local.wind_mps = host.wind_mps;
  local.wind_from_deg = host.wind_from_deg;
  local.temperature_c = host.temperature_c;
  local.hour = host.hour;
  local.clouds = host.clouds;
  local.realistic = host.realistic;
  local.casual_driver_only = host.casual_driver_only;
  local.curvature = host.curvature;
  local.putt_forgiveness = host.putt_forgiveness;
  local.putt_assist = host.putt_assist;
  // Another game's values are played only within the ranges this game's
  // own pages offer.
  keep_conditions_in_range(local);
}

// Returns true only when the course was found and the settings and pending request are in place,
// which net_start takes as leave to enter play.
bool take_online_start(online::Net& net, const CourseRoots& roots, Settings& settings, PendingStart& pending,
                       Toasts& toasts) {
  if (!net.start_pending) return false;
  // Cleared before anything can fail, so a start is tried once and a missing course does not raise
  // its toast again every frame.
  net.start_pending = false;
  if (!net.game) return false;
  const online::StartMsg& start = net.game->start;
  const std::optional<online::LocalCourse> found = online::find_local_course(roots.folders, start);
  if (!found) {
    // The same text serves the toast and the status line; it is moved into the status only after
    // the toast has used it.
    std::string text = common::format(course_missing_text, start.course);
    push_toast(toasts, text);
    net.status = std::move(text);
    return false;
  }
  // A course file that differs is only a warning: the start goes on with the local copy.
  if (!found->same_file) push_toast(toasts, course_differs_text);
  // Must precede the adoption below, which overwrites the player's own values. An existing copy is
  // kept, so a second start in a row does not save the previous host's settings as the player's.
  if (!net.saved_settings) net.saved_settings = settings;
  adopt_host_settings(settings, start.settings);
  // The start record's own game set-up takes precedence over the one inside the host's settings,
  // which the call above has just copied.
  settings.game = start.game;
  pending.request = PendingStart::OnlineFolder{found->folder};
  return true;
}

// ---- net_process --------------------------------------------------------------

ShotInfo shot_info_from_launch(const online::ShotLaunch& launch) {
  // Counterpart of shot_launch_from_info: a field added to one needs adding to the other, or it is
  // lost between the local shot and the record.
  ShotInfo info;
  info.player = launch.player;
  info.launch = launch.launch;
  if (launch.lm) {
    LaunchMonitorData lm;
    lm.device = launch.lm->device;
    lm.carry_lm = launch.lm->carry;
    info.lm = std::move(lm);  // club data never travel online
  }
  info.carry = launch.carry;
  info.total = launch.total;
  info.offline = launch.offline;
  info.apex = launch.apex;
  info.descent = launch.descent;
  info.carry_raw = launch.carry_raw;
  info.putt = launch.putt;
  info.club = launch.club;
  return info;
}

online::ShotLaunch shot_launch_from_info(const ShotInfo& shot) {
  online::ShotLaunch launch;
  launch.player = shot.player;
  launch.launch = shot.launch;
  // Only the device and its carry are taken over; any other monitor data stay behind.
  if (shot.lm) launch.lm = online::LmDetails{shot.lm->device, shot.lm->carry_lm};
  launch.carry = shot.carry;
  launch.total = shot.total;
  launch.offline = shot.offline;
  launch.apex = shot.apex;
  launch.descent = shot.descent;
  launch.carry_raw = shot.carry_raw;
  launch.putt = shot.putt;
  launch.club = shot.club;
  return launch;
}

namespace {

ballflight::Vec3 vec(const Point3& p) { return {p[0], p[1], p[2]}; }

}  // namespace

// Rebuilds a flight from a received record, so the shot is shown from the sender's results and
// nothing is simulated again here.
Flight flight_from_net_shot(const online::NetShot& shot, const RoundRes& round) {
  // The name is that of the player whose turn it is in the round; an index past the list gives an
  // empty name instead of reading out of bounds.
  const std::string player = round.player < round.players.size() ? round.players[round.player].name : std::string();
  ballflight::SimResult r;
  // The order matters. A holed end wins over a water entry, and a water entry wins over out of
  // bounds. A water end without an entry point falls to the last branch and becomes a rest at the
  // final position.
  if (std::holds_alternative<ballflight::HoledEnd>(shot.end)) {
    r.end = ballflight::SimEnd::Holed;
    r.end_point = vec(shot.final_pos);
  } else if (shot.water_entry) {
    r.end = ballflight::SimEnd::Water;
    r.end_point = vec(*shot.water_entry);
  } else if (std::holds_alternative<ballflight::OutOfBoundsEnd>(shot.end)) {
    r.end = ballflight::SimEnd::OutOfBounds;
    r.end_point = vec(shot.final_pos);
  } else {
    r.end = ballflight::SimEnd::Rest;
    r.end_point = vec(shot.final_pos);
  }
  r.trajectory.reserve(shot.pts.size());
  for (const online::NetPoint& p : shot.pts) {
    r.trajectory.push_back({static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                            static_cast<double>(p[3]), online::point_phase(p[4])});
  }
  // The points travelled as floats, so 1000.1 comes back as about 1000.09998. Putting the
  // double-precision final position into the last point makes the path end exactly where the
  // result says the ball lies.
  if (!r.trajectory.empty()) {
    r.trajectory.back().x = shot.final_pos[0];
    r.trajectory.back().y = shot.final_pos[1];
    r.trajectory.back().z = shot.final_pos[2];
  }
  if (shot.first_landing) r.first_landing = vec(*shot.first_landing);
  r.final_position = vec(shot.final_pos);
  r.carry = shot.carry;
  r.total = shot.total;
  r.offline = shot.offline;
  r.apex = shot.apex;
  r.flight_time = shot.flight_time;
  r.descent_deg = shot.descent;

  Flight f;
  f.result = std::move(r);
  f.shot = shot_info_from_launch(online::launch_from_net_shot(shot, player));
  f.end = shot.end;
  f.end_text = shot.label;
  f.clock = 0.0;
  f.from = shot.from;
  f.landed = shot.putt;  // a putt only rolls
  return f;
}

// Takes moves from the queue in order: each is judged, then recorded, then shown or noted. Refused
// and ignored moves are used up without being recorded.
void process_moves(online::Net& net, RoundRes& round, ShotState& state, history::RoundLog& log, Toasts& toasts,
                   const std::function<void()>& prepare_next_shot) {
  if (!net.connected || !net.game || !net.game->active) return;
  // Brought up to date before judging, because the round may have ended since the last call.
  net.game->finished = round.over;
  // A shot in flight or a running pause holds the queue back. With the queue action, shot, action,
  // all accepted and no pause, the action and the shot are taken now and the second action waits
  // until the flight is gone.
  while (!state.flight && !(state.pause > 0.0f)) {
    if (net.queue.empty()) break;
    // Removed before it is judged, so a move that is turned down cannot block the queue.
    online::LogEntry entry = std::move(net.queue.front());
    net.queue.pop_front();
    if (!net.game) break;
    const online::Judged judged = online::judge_move(*net.game, round, entry, toasts, apply_game_action);
    // The line waits in log_lines until net_poll next writes them out.
    if (judged.newly_ignored) net.log_lines.push_back(online::ignored_line(net, entry.from));
    if (!judged.outcome) {  // an ignored member's move
      if (entry.from == net.my_id) push_toast(toasts, online::own_moves_ignored_text);
      continue;
    }
    const online::MoveOutcome& outcome = *judged.outcome;
    if (const auto* refused = std::get_if<online::MoveOutcome::Refused>(&outcome.kind)) {
      // Only the player who sent the move is told why it was refused; on the other machines it
      // passes silently.
      if (entry.from == net.my_id) push_toast(toasts, refused->text);
      continue;
    }
    // Only accepted moves enter the round's log (and a newcomer's catch-up).
    if (!online::record_move(net, entry, toasts)) break;
    // A shot becomes the current flight, which also ends the loop. An action has no flight to wait
    // for, so the next shot is prepared at once unless the round is over.
    if (auto* play = std::get_if<online::MoveOutcome::Play>(&outcome.kind)) {
      state.flight = flight_from_net_shot(play->shot, round);
    } else if (const auto* act = std::get_if<online::msg::Act>(&entry.msg.kind)) {
      history::note_action(log, act->action);
      if (!round.over && prepare_next_shot) prepare_next_shot();
    }
    // Read again after each move, since the move may have ended the round and the next one is
    // judged against this flag.
    net.game->finished = round.over;
  }
}

// ---- the shot pipeline's view -------------------------------------------------

void refresh_play_online(PlayOnline& online, online::Net* net) {
  // Every field is set on each call, with or without a session, so nothing from an earlier game
  // stays in the view.
  const bool running = net && net->connected && net->game && net->game->active;
  online.game_running = running;
  online.awaiting_echo = net && net->shot_pending;
  online.moves_to_play = net ? net->queue.size() : 0;
  online.my_id = net ? net->my_id : 0;
  if (net && net->game) {
    online.owners = net->game->owners;
    online.last_mover = net->game->last_mover;
    online.move = net->game->seq;
  } else {
    online.owners.clear();
    online.last_mover.reset();
    online.move = 0;
  }
  // Without a session the hooks are emptied, since they would otherwise keep a pointer to one that
  // no longer exists.
  if (!net) {
    online.send_shot = nullptr;
    online.send_action = nullptr;
    return;
  }
  // The session is a resource of its own: its address holds while it exists,
  // and the hooks are pointed at it again every frame.
  online.send_shot = [net](const OnlineShot& s) -> bool {
    // Both pointers are needed to build the record; without either one, nothing is sent and the
    // caller gets false.
    if (!s.result || !s.shot) return false;
    const online::NetShot shot =
        online::net_shot_from_flight(s.hole, s.player, *s.result, s.from, shot_launch_from_info(*s.shot), s.end, s.end_text);
    return online::send_shot(*net, shot);
  };
  online.send_action = [net](std::uint64_t move, const GameAction& action,
                              const RoundRes& round) -> std::optional<std::string> {
    // An empty result means that there is no refusal to show; a text is the reason the action was
    // not sent.
    if (!net->game) return std::nullopt;
    // What the move rules of every game, this one included, would refuse on
    // its return is not sent: it would only count against this player.
    if (auto refused = online::own_action_refusal(*net->game, round, net->my_id, action, apply_game_action)) {
      return refused;
    }
    // Caps the 64-bit move number at the 32-bit maximum instead of letting it wrap: 4294967296
    // becomes 4294967295, not 0.
    const auto seq = static_cast<std::uint32_t>(std::min<std::uint64_t>(move, std::numeric_limits<std::uint32_t>::max()));
    online::send_game(*net, online::NetMsg{online::msg::Act{seq, action}});
    return std::nullopt;
  };
}

// ---- engine systems -----------------------------------------------------------

void net_poll(engine::ResMut<online::Net> net, engine::Res<Settings> settings, engine::ResMut<Toasts> toasts,
              engine::OptRes<engine::Log> log) {
  // Polling comes first, so lines it adds to the session are written in the same run.
  poll_session(*net, *settings, *toasts);
  write_log_lines(*net, log ? &*log : nullptr);
}

void net_process(engine::ResMut<online::Net> net, engine::ResMut<RoundRes> round, engine::ResMut<ShotState> state,
                 engine::ResMut<history::RoundLog> log, engine::ResMut<Toasts> toasts, engine::Res<Course> course,
                 engine::Res<ClubTable> clubs, engine::ResMut<Aim> aim, engine::ResMut<Oc> oc,
                 engine::OptResMut<PlayOnline> online) {
  const online::Net& n = net.read();
  if (!n.connected || !n.game || !n.game->active) return;  // offline: no change marks
  // With an empty queue there is still work when the finished flag lags behind the round;
  // process_moves then only copies it.
  if (n.queue.empty() && n.game->finished == round.read().over) return;
  RoundRes& r = *round;
  // The callback binds the course, clubs and aim here, so process_moves can prepare the next shot
  // without knowing those resources.
  process_moves(*net, r, *state, *log, *toasts,
                [&] { shot_target_distance(*course, r, clubs->rows, *aim, *oc); });
  // The shot pipeline runs next: it sees the queue as it is now.
  if (online) refresh_play_online(online.bypass_change_detection(), &net.bypass_change_detection());
}

void net_start(engine::ResMut<online::Net> net, engine::Res<CourseRoots> roots, engine::ResMut<Settings> settings,
               engine::ResMut<PendingStart> pending, engine::ResMut<engine::NextState<AppState>> next,
               engine::ResMut<Toasts> toasts) {
  if (!net.read().start_pending) return;  // nothing to do: no change marks
  // On failure the state is left alone, and the player stays where they were with the toast and
  // status text.
  if (take_online_start(*net, *roots, *settings, *pending, *toasts)) next->set(AppState::Playing);
}

// Refreshes the view even when no session exists, which clears it. Change detection is bypassed on
// both sides so that this routine refresh does not mark either resource as changed.
void sync_play_online(engine::OptResMut<online::Net> net, engine::ResMut<PlayOnline> online) {
  refresh_play_online(online.bypass_change_detection(), net ? &net.bypass_change_detection() : nullptr);
}

}  // namespace quorvane::online
