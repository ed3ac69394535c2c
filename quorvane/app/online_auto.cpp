/*
 * Drives an unattended online session as a small state machine, one call per frame. The phase
 * number in OnlineAuto moves forward from connecting (0) to obtaining a room (1), to waiting for
 * the members (2), to launched (3), and it is not set back here. The step function works on plain
 * references and returns the lines to print with two flags. The system at the end of the file
 * turns that result into change marks, output and the switch to Playing. Launching goes through
 * shared state: the step fills the pending start and the session's host launch, which entering
 * Playing then consumes.
 */
#include "quorvane/app/online_auto.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/format.hpp"
#include "quorvane/online/authority.hpp"

namespace quorvane::app {
namespace {

// Caps the doubling wait: the sixth failure in a row would give 32 s and is cut to 30 s, as are
// the later ones.
constexpr float max_connect_wait = 30.0f;  // s, the longest wait between attempts
constexpr float room_retry = 1.0f;     // s between room requests

std::string connected_line(const online::Net& net) { return common::format("ONLINE connecté (id {})", net.my_id); }

std::string owners_text(const std::vector<online::PeerId>& owners) {
  std::string out = "[";
  for (std::size_t i = 0; i < owners.size(); ++i) out += (i ? ", " : "") + std::to_string(owners[i]);
  return out + "]";
}

}  // namespace

// Rounds the remaining wait up and never shows less than 1, so the text cannot announce 0 s while
// the attempt is still to come: 3.2 s left reads 4, 0.4 s left reads 1.
std::string unreachable_text(const OnlineAuto& run) {
  const int seconds = std::max(1, static_cast<int>(std::ceil(run.retry_in)));
  return common::format("Relais injoignable : {} ; nouvel essai dans {} s", run.unreachable, seconds);
}

namespace {

// Every member but this peer has announced its players.
bool room_ready(const online::Net& net) {
  // A host alone in the room would pass the loop below without a single check, so at least two
  // members are required first.
  if (net.peers.size() < 2) return false;
  for (const online::PeerInfo& p : net.peers) {
    if (p.id != net.my_id && !net.remote_players.contains(p.id)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> selected_course(const menu::library::Library& library, const Settings& settings) {
  // The stored index can outlive the library it was chosen in, so it is checked against the
  // current list before it is used.
  if (!settings.course || *settings.course >= library.courses.size()) return std::nullopt;
  return library.courses[static_cast<std::size_t>(*settings.course)].second;
}

OnlineAutoFrame online_auto_step(OnlineAuto& run, online::Net& net, Settings& settings, PendingStart& pending,
                                 AppState state, float dt, const std::optional<std::filesystem::path>& selected) {
  OnlineAutoFrame out;
  run.timer += dt;
  switch (run.phase) {
    case 0:
      if (!net.connected && !net.link) {
        if (run.attempting) {
          // The attempt ended without a connection: wait 1, 2, 4 … 30 s.
          run.attempting = false;
          // The session's status is kept as the reason before the countdown text overwrites it
          // below. The relay's own address stands in when there is no status.
          run.unreachable = net.status.value_or(run.relay);
          // The shift uses the failure count before it is raised: 0 gives 1 s, 1 gives 2 s, 4
          // gives 16 s. Holding the exponent at 5 keeps the shift valid however long the relay
          // stays away.
          run.retry_in = std::min(max_connect_wait, static_cast<float>(1u << std::min(run.failures, 5u)));
          ++run.failures;
          out.lines.push_back("ONLINE " + unreachable_text(run));
          out.acted = true;
        }
        run.retry_in -= dt;
        if (run.retry_in <= 0.0f) {
          online::connect(net, run.relay);
          run.attempting = true;
          out.acted = true;
        } else if (run.failures > 0) {
          std::string text = unreachable_text(run);
          // The text changes about once per second, not once per frame, so comparing it first
          // keeps the session from being marked changed on each frame of the countdown.
          if (net.status != text) {
            net.status = std::move(text);
            out.acted = true;
          }
        }
      }
      // Connected once the relay has given this peer its id.
      if (net.connected && net.my_id != 0) {
        run.failures = 0;
        run.attempting = false;
        out.lines.push_back(connected_line(net));
        run.phase = 1;
        run.timer = 0.0f;
      }
      break;
    case 1:
      if (net.room) {
        out.lines.push_back("ONLINE dans le salon " + *net.room);
        run.phase = 2;
      } else if (run.timer > room_retry) {
        // The timer restarts with each request, which leaves the relay a full second to answer
        // before the request is repeated. It was also zeroed on connecting, so the first request
        // waits just as long.
        run.timer = 0.0f;
        out.acted = true;
        if (run.host) {
          net.room_input = run.room;
          online::create_room(net);
        } else {
          online::join_room(net, run.room);
        }
      }
      break;
    case 2: {
      // A guest's round starts when the host's start arrives.
      if (!run.host || state != AppState::Menu || !room_ready(net)) break;
      auto [players, owners] = online::start_players(net, std::vector<PlayerSetup>(settings.game.players));
      out.lines.push_back(
          common::format("ONLINE lancement : {} joueurs, propriétaires {}", players.size(), owners_text(owners)));
      // The player's own settings come back when the round is left.
      if (!net.saved_settings) net.saved_settings = settings;
      settings.game.players = std::move(players);
      // This copy is taken after the merged player list is in place, so the host launch carries
      // the players of the whole room, in step with their owners.
      net.host_launch = std::pair{settings.game, std::move(owners)};
      // Without a course the start would play the practice range alone and
      // leave the room waiting: the library's selected course serves then.
      if (const auto course = run.course ? run.course : selected) pending.request = PendingStart::CourseFolder{*course};
      else pending.request = std::monostate{};
      out.play = out.acted = true;
      run.phase = 3;
      break;
    }
    default:
      break;
  }
  return out;
}

void run_online_auto(engine::Res<engine::Time> time, engine::Res<engine::State<AppState>> state,
                     engine::ResMut<OnlineAuto> run, engine::ResMut<online::Net> net,
                     engine::ResMut<Settings> settings, engine::ResMut<PendingStart> pending,
                     engine::ResMut<engine::NextState<AppState>> next, engine::Res<menu::library::Library> library,
                     engine::OptRes<engine::Log> log) {
  // Only what the run writes marks the session and the settings changed.
  const OnlineAutoFrame frame = online_auto_step(run.bypass_change_detection(), net.bypass_change_detection(),
                                                 settings.bypass_change_detection(),
                                                 pending.bypass_change_detection(), state->current, time->delta(),
                                                 selected_course(*library, settings.read()));
  if (frame.acted) {
    net.set_changed();
    settings.set_changed();
    pending.set_changed();
  }
  for (const std::string& line : frame.lines) {
    std::printf("%s\n", line.c_str());
    // Seven characters are the length of "ONLINE ", so the log entry begins at "Relais
    // injoignable".
    if (log && line.starts_with("ONLINE Relais injoignable")) log->warn(line.substr(7));
  }
  // Flushed at once because standard output is usually buffered when it goes to a pipe or a file,
  // where a program following the run would otherwise see the lines late.
  if (!frame.lines.empty()) std::fflush(stdout);
  if (frame.play) next->set(AppState::Playing);
}

}  // namespace quorvane::app
