#include "quorvane/online/entry.hpp"

#include <utility>

#include "quorvane/online/authority.hpp"
#include "quorvane/play/actions.hpp"

namespace quorvane::online {

StartMsg host_start_record(const Course& course, const RoundRes& round, std::vector<PeerId> owners,
                           const Settings& settings) {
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

void host_online_round(Net& net, const Course& course, const RoundRes& round, std::vector<PeerId> owners,
                       const Settings& settings) {
  StartMsg start = host_start_record(course, round, std::move(owners), settings);
  send_game(net, NetMsg{msg::Start{start}});
  OnlineGame game;
  game.owners = start.owners;
  game.start = std::move(start);
  game.active = true;
  net.game = std::move(game);
  net.queue.clear();
}

std::expected<RoundRes, std::string> join_online_round(Net& net) {
  const StartMsg& start = net.game->start;
  auto round = new_round(start.holes, start.game);
  if (!round) return round;
  replay_sync_log(net, *round, apply_game_action);
  net.game->active = true;
  net.queue.clear();
  return round;
}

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
