/*
 * Carries a round into and out of the room through `net.game`. The host path builds a record,
 * measures its encoded line, sends it and stores it as the active game. The guest path starts from
 * the record and log that a start or sync message left there.
 */
#include "quorvane/online/entry.hpp"

#include <utility>

#include "common/format.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/play/actions.hpp"

namespace quorvane::online {

StartMsg host_start_record(const Course& course, const RoundRes& round, std::vector<PeerId> owners,
                           const Settings& settings) {
  // `protocol` and `build` are not assigned here, so they keep the defaults of `StartMsg`.
  StartMsg start;
  start.course = course.package.course.name;
  start.osm_ref = course.package.course.osm_ref;
  start.osm_course = strip_golf_prefix(course.package.course);
  start.fingerprint = course_fingerprint(course.folder);
  start.holes = round.holes;
  start.game = round.setup;
  start.owners = std::move(owners);
  start.settings = settings;
  return start;
}

// On refusal, `net.game` and the queue stay untouched. Sizes in the text round down: 2047 bytes
// read as 1 Kio.
std::expected<void, std::string> host_online_round(Net& net, const Course& course, const RoundRes& round,
                                                   std::vector<PeerId> owners, const Settings& settings) {
  StartMsg start = host_start_record(course, round, std::move(owners), settings);
  const NetMsg message{msg::Start{start}};
  if (const auto line = game_line(message); line && line->size() > relay_line_limit) {
    net.log_lines.push_back(too_long_line(message, line->size()));
    std::string text = common::format(start_too_long_text, line->size() / 1024, relay_line_limit / 1024);
    net.status = text;
    return std::unexpected(std::move(text));
  }
  // The owners are copied before `start` is moved from.
  send_game(net, message);
  OnlineGame game;
  game.owners = start.owners;
  game.start = std::move(start);
  game.active = true;
  net.game = std::move(game);
  net.queue.clear();
  return {};
}

// Requires `net.game` to be set; if `new_round` fails, the game stays inactive.
std::expected<RoundRes, std::string> join_online_round(Net& net) {
  const StartMsg& start = net.game->start;
  auto round = new_round(start.holes, start.game);
  if (!round) return round;
  replay_sync_log(net, *round, apply_game_action);
  net.game->active = true;
  net.queue.clear();
  return round;
}

// A game received but not entered yet is left alone.
void leave_online_round(Net& net, bool round_over, Toasts& toasts) {
  if (!net.game || !net.game->active) return;
  if (round_over) {
    net.game.reset();
    net.queue.clear();
    return;
  }
  leave_room(net);
  push_toast(toasts, left_online_round_text);
}

}  // namespace quorvane::online
