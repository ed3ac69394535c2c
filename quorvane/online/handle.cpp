// What the session does with each relay event and each game message.
#include <algorithm>

#include "common/format.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/online/text.hpp"

namespace quorvane::online {
namespace {

std::string hello_name(std::span<const PlayerSetup> local_players) {
  for (const auto& p : local_players) {
    if (std::string name = clean_name(p.name, max_peer_name_chars); !name.empty()) return name;
  }
  return "Golfeur";
}

bool is_host(const Net& net) { return net.host_id == net.my_id; }

std::vector<PeerId> present_ids(const Net& net) {
  std::vector<PeerId> ids;
  for (const auto& p : net.peers) ids.push_back(p.id);
  return ids;
}

PeerId fallback_owner(const Net& net) { return net.peers.empty() ? net.my_id : net.peers.front().id; }

void keep_early(Net& net, LogEntry entry) {
  if (net.room && net.early_moves.size() < max_early_moves) net.early_moves.push_back(std::move(entry));
}

// What the relay and the peers send is shown and logged only once cleaned:
// control characters out, lengths cut as the relay cuts names, the club as
// the code every game plays (so that a shot kept for late joiners is never
// longer than its record allows).
void clean_shot(NetShot& shot) {
  shot.label = clean_text(shot.label, max_shot_label_chars);
  shot.club = played_club(shot.club);
  if (shot.device) shot.device = clean_text(*shot.device, max_device_chars);
}

void clean_move(NetMsg& message) {
  if (auto* shot = std::get_if<msg::Shot>(&message.kind)) clean_shot(shot->shot);
}

void clean_start(StartMsg& start) {
  start.course = clean_text(start.course, max_course_name_chars);
  start.build = clean_text(start.build, max_build_chars);
  if (start.osm_ref) start.osm_ref = clean_text(*start.osm_ref, max_course_name_chars);
  if (start.osm_course) start.osm_course = clean_text(*start.osm_course, max_course_name_chars);
  for (PlayerSetup& p : start.game.players) {
    p.name = clean_name(p.name, max_online_name_chars);
    p.bag = sendable_bag(p.bag);
  }
}

void clean_peers(std::vector<PeerInfo>& peers) {
  for (PeerInfo& p : peers) p.name = clean_name(p.name, max_peer_name_chars);
}

// The round's log is full: this peer leaves the room rather than keep
// growing it (the local round goes on without the room).
void drop_room_log_full(Net& net, Toasts& toasts) {
  leave_room(net);
  net.status = log_full_text;
  push_toast(toasts, log_full_text);
}

// Appends a move not judged yet to the log of a round not entered yet (the
// entry into the round judges it); false (and the room dropped) when full.
bool log_unjudged(Net& net, const LogEntry& entry, Toasts& toasts) {
  if (net.game->log.size() >= max_log_entries) {
    drop_room_log_full(net, toasts);
    return false;
  }
  net.game->log.push_back(entry);
  return true;
}

// A copy of the log with every shot's point list emptied.
std::vector<LogEntry> log_without_points(const std::vector<LogEntry>& log) {
  std::vector<LogEntry> out = log;
  for (auto& e : out) {
    if (auto* shot = std::get_if<msg::Shot>(&e.msg.kind)) shot->shot.pts.clear();
  }
  return out;
}

// A shot whose move number can no longer be the next one when its turn in
// the queue comes (every move ahead of it advances the number by one at
// most) will be refused: its point list is not kept while it waits.
void thin_hopeless_move(const Net& net, LogEntry& entry) {
  auto* shot = std::get_if<msg::Shot>(&entry.msg.kind);
  if (!shot || !net.game) return;
  const std::uint64_t next = net.game->seq;
  if (shot->seq < next || shot->seq > next + net.queue.size()) shot->shot.pts.clear();
}

void on_connected(Net& net, std::span<const PlayerSetup> local_players, Clock::time_point now) {
  net.connected = true;
  net.last_ping = now;
  net.status = "connecté au relais";
  send(net, relay::ClientMsg{relay::ClientMsg::Hello{hello_name(local_players)}});
  send(net, relay::ClientMsg{relay::ClientMsg::List{}});
}

void on_closed(Net& net, std::string text, Toasts& toasts) {
  if (net.connected && net.game && net.game->active) {
    push_toast(toasts, "Connexion perdue : la partie continue hors ligne");
  }
  net.link.reset();  // joins the connection thread, which is ending
  net.connected = false;
  clear_room(net);
  net.status = std::move(text);
}

void on_peer_joined(Net& net, const relay::ServerMsg::PeerJoined& m) {
  const std::string name = clean_name(m.name, max_peer_name_chars);
  net.chat.push_back(common::format("— {} rejoint le salon", name));
  net.peers.push_back(PeerInfo{m.id, name});
  // Answered once the burst is over (send_join_answers).
  if (std::find(net.answers.roster_due.begin(), net.answers.roster_due.end(), m.id) == net.answers.roster_due.end()) {
    net.answers.roster_due.push_back(m.id);
  }
}

// Whether `id` owns a player of the round in play, or will once the moves
// waiting in the queue are played.
bool may_own(const Net& net, PeerId id) {
  if (std::find(net.game->owners.begin(), net.game->owners.end(), id) != net.game->owners.end()) return true;
  return std::any_of(net.queue.begin(), net.queue.end(), [&](const LogEntry& e) {
    if (const auto* left = std::get_if<msg::Left>(&e.msg.kind)) return left->to == id;
    if (const auto* re = std::get_if<msg::Reassign>(&e.msg.kind)) return re->to == id;
    return false;
  });
}

void on_peer_left(Net& net, PeerId id, Toasts& toasts) {
  const std::string name = peer_name(net, id);
  std::erase_if(net.peers, [&](const PeerInfo& p) { return p.id == id; });
  net.remote_players.erase(id);
  net.protocols.erase(id);
  net.refused_rosters.erase(id);
  std::erase(net.answers.roster_due, id);
  std::erase(net.answers.sync_due, id);
  net.chat.push_back(common::format("— {} a quitté le salon", name));
  const PeerId taker = fallback_owner(net);
  LogEntry entry{0, NetMsg{msg::Left{id, taker}}};
  if (!net.game) {
    keep_early(net, std::move(entry));
    return;
  }
  if (!net.game->confirmed) return;
  if (!net.game->active) {
    log_unjudged(net, entry, toasts);
    return;
  }
  // A member that owns no player, and is given none by a move still to be
  // played, leaves nothing to hand over: its departure is not a move (members
  // joining and leaving in a loop would fill the round's log otherwise).
  if (!may_own(net, id)) return;
  net.queue.push_back(std::move(entry));
  if (std::find(net.game->owners.begin(), net.game->owners.end(), id) != net.game->owners.end()) {
    push_toast_owned(toasts,
                     common::format("{} est parti : ses joueurs sont repris par {}", name, peer_name(net, taker)));
  }
}

void on_start(Net& net, PeerId sender, const StartMsg& start, Toasts& toasts) {
  if (start.protocol != NET_PROTOCOL) {
    const std::string text = common::format(
        "Partie lancée avec une autre version de Quorvane ({}) : mettez à jour pour jouer ensemble.",
        clean_text(start.build, max_build_chars));
    net.status = text;
    push_toast(toasts, text);
    return;
  }
  if (auto invalid = validate_start(start)) {
    push_toast_owned(toasts, std::move(*invalid));
    return;
  }
  const auto present = present_ids(net);
  const PeerId fallback = fallback_owner(net);
  if (sender == net.my_id) {
    if (net.game && !net.game->confirmed) {
      net.game->confirmed = true;
      remap_absent_owners(net.game->owners, present, fallback);
      remap_absent_owners(net.game->start.owners, present, fallback);
    }
    return;
  }
  if (!net.game || !net.game->active || net.game->finished) {
    StartMsg record = start;
    clean_start(record);
    remap_absent_owners(record.owners, present, fallback);
    net.game = OnlineGame::from_start(std::move(record));
    net.queue.clear();
    net.early_moves.clear();
    net.start_pending = true;
    push_toast(toasts, "L'hôte lance la partie");
  }
}

void on_sync(Net& net, PeerId sender, const msg::Sync& sync, Toasts& toasts) {
  if (sender != net.host_id || sync.to != net.my_id || net.game || sync.start.protocol != NET_PROTOCOL) return;
  if (validate_start(sync.start)) return;
  if (sync.log.size() > max_log_entries) {
    drop_room_log_full(net, toasts);
    return;
  }
  std::vector<LogEntry> log = sync.log;
  for (auto& e : log) clean_move(e.msg);
  // Moves received meanwhile follow, as many as the log can hold.
  for (auto& e : net.early_moves) {
    if (log.size() >= max_log_entries) break;
    log.push_back(std::move(e));
  }
  net.early_moves.clear();
  StartMsg record = sync.start;
  clean_start(record);
  net.game = OnlineGame::from_start(std::move(record), std::move(log));
  net.start_pending = true;
  push_toast(toasts, "Partie en cours : vous la rejoignez en spectateur");
}

void on_move(Net& net, PeerId sender, NetMsg message, Toasts& toasts) {
  if (std::holds_alternative<msg::Shot>(message.kind) && sender == net.my_id) {
    net.shot_pending = false;
    net.shot_sent_at.reset();
  }
  // An ignored member's shots and actions are refused whatever they are,
  // unless a handover still waiting gives it a player: they are not kept.
  // This game's own go on to be judged, so that its player is told.
  const bool move = !std::holds_alternative<msg::Reassign>(message.kind);
  if (move && net.game && sender != net.my_id && net.game->ignores(sender) && !may_own(net, sender)) return;
  clean_move(message);
  LogEntry entry{sender, std::move(message)};
  if (!net.game) {
    keep_early(net, std::move(entry));
    return;
  }
  // A round in play judges its moves in order from the queue, and only the
  // accepted ones enter its log; a round not entered yet keeps them in its
  // log, which the entry into the round judges.
  if (!net.game->active) {
    log_unjudged(net, entry, toasts);
    return;
  }
  thin_hopeless_move(net, entry);
  net.queue.push_back(std::move(entry));
}

void on_chat(Net& net, PeerId sender, const std::string& text, Toasts& toasts) {
  const std::string line =
      common::format("{} : {}", peer_name(net, sender), clean_text(text, max_chat_chars));
  if (net.chat.size() >= max_chat_lines) net.chat.erase(net.chat.begin());
  net.chat.push_back(line);
  if (sender != net.my_id && !net.window_open) push_toast(toasts, line);
}

void on_game_msg(Net& net, PeerId sender, NetMsg message, Toasts& toasts) {
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::Roster>) {
          if (m.protocol != NET_PROTOCOL) {
            net.chat.push_back(common::format("— {} utilise une autre version de Quorvane (protocole {}, le vôtre {})",
                                              peer_name(net, sender), m.protocol, NET_PROTOCOL));
          }
          net.protocols[sender] = m.protocol;
          if (m.players.size() > max_online_players) m.players.resize(max_online_players);
          // A roster past what a player record holds is refused: its sender
          // plays no player (it watches), and no start carries its texts.
          // Said once in the game's log until a sound roster comes, however
          // many such rosters come meanwhile.
          if (auto fault = roster_fault(m.players)) {
            net.remote_players[sender].clear();
            if (net.refused_rosters.insert(sender).second) {
              net.log_lines.push_back(common::format("roster de {} (id {}) refusé : {} ; ce membre regarde la partie",
                                                     peer_name(net, sender), sender, *fault));
            }
            return;
          }
          net.refused_rosters.erase(sender);
          for (PlayerSetup& p : m.players) p.name = clean_name(p.name, max_online_name_chars);
          net.remote_players[sender] = std::move(m.players);
        } else if constexpr (std::is_same_v<T, msg::Lobby>) {
          if (sender != net.host_id) return;
          net.lobby = std::pair{clean_text(m.course, max_lobby_course_chars),
                                clean_text(m.format, max_lobby_format_chars)};
        } else if constexpr (std::is_same_v<T, msg::Start>) {
          if (sender != net.host_id) return;
          on_start(net, sender, m.start, toasts);
        } else if constexpr (std::is_same_v<T, msg::Shot> || std::is_same_v<T, msg::Act>) {
          on_move(net, sender, std::move(message), toasts);
        } else if constexpr (std::is_same_v<T, msg::Reassign>) {
          if (sender != net.host_id) return;
          on_move(net, sender, std::move(message), toasts);
        } else if constexpr (std::is_same_v<T, msg::Chat>) {
          on_chat(net, sender, m.text, toasts);
        } else if constexpr (std::is_same_v<T, msg::Left>) {
          // Departures are learned only from the relay.
        } else {
          on_sync(net, sender, m, toasts);
        }
      },
      message.kind);
}

void on_server(Net& net, relay::ServerMsg server, std::span<const PlayerSetup> local_players, Toasts& toasts) {
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, relay::ServerMsg::Welcome>) {
          net.my_id = m.id;
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::Rooms>) {
          net.rooms = std::move(m.rooms);
          for (RoomInfo& r : net.rooms) r.name = clean_name(r.name, max_room_name_chars);
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::Joined>) {
          net.my_id = m.you;
          net.host_id = m.host;
          net.peers = std::move(m.peers);
          clean_peers(net.peers);
          net.remote_players.clear();
          net.protocols.clear();
          net.refused_rosters.clear();
          net.early_moves.clear();
          net.chat.clear();
          net.answers = JoinAnswers{};
          std::string room = clean_name(m.room, max_room_name_chars);
          net.status = common::format("dans le salon « {} »", room);
          net.room = std::move(room);
          send_roster(net, local_players);
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::PeerJoined>) {
          on_peer_joined(net, m);
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::PeerLeft>) {
          on_peer_left(net, m.id, toasts);
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::Host>) {
          net.host_id = m.id;
        } else if constexpr (std::is_same_v<T, relay::ServerMsg::Msg>) {
          auto parsed = NetMsg::parse(m.data);
          if (parsed) on_game_msg(net, m.from, std::move(*parsed), toasts);
        } else {
          std::string text = clean_text(m.msg, max_relay_error_chars);
          push_toast(toasts, text);
          net.status = std::move(text);
        }
      },
      server.kind);
}

void run_timers(Net& net, Toasts& toasts, Clock::time_point now) {
  if (net.connected && (!net.last_ping || now - *net.last_ping >= ping_interval)) {
    net.last_ping = now;
    send(net, relay::ClientMsg{relay::ClientMsg::Ping{}});
  }
  if (net.shot_pending && net.shot_sent_at && now - *net.shot_sent_at > shot_confirm_timeout) {
    net.shot_pending = false;
    net.shot_sent_at.reset();
    push_toast(toasts, "Coup non confirmé par le relais : rejouez-le");
  }
}

}  // namespace

bool record_move(Net& net, const LogEntry& entry, Toasts& toasts) {
  if (!net.game) return false;
  if (net.game->log.size() >= max_log_entries) {
    drop_room_log_full(net, toasts);
    return false;
  }
  net.game->log.push_back(entry);
  return true;
}

std::vector<LogEntry> catch_up_log(const Net& net) {
  if (!net.game) return {};
  std::vector<LogEntry> out = log_without_points(net.game->log);
  // Of the moves still waiting, only those that may yet be accepted: a
  // member flooding the room with moves that every game refuses would
  // otherwise fill the newcomer's catch-up past what the relay carries in
  // one message, and the relay would cut this game. A move may be accepted
  // only from an owner of a player (owners as the departures and handovers
  // ahead of it leave them) or from a member who may undo or replay its
  // own last shot, and only with the next move number (every accepted move
  // ahead of it advances the number by one).
  std::vector<PeerId> owners = net.game->owners;
  std::vector<PeerId> movers;
  if (net.game->last_mover) movers.push_back(*net.game->last_mover);
  const auto has = [](const std::vector<PeerId>& ids, PeerId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  std::uint64_t moves_kept = 0;
  for (const LogEntry& e : net.queue) {
    if (out.size() >= max_log_entries) break;
    std::optional<std::uint32_t> seq;
    if (const auto* left = std::get_if<msg::Left>(&e.msg.kind)) {
      std::replace(owners.begin(), owners.end(), left->id, left->to);
    } else if (const auto* re = std::get_if<msg::Reassign>(&e.msg.kind)) {
      std::replace(owners.begin(), owners.end(), re->owner, re->to);
    } else if (const auto* shot = std::get_if<msg::Shot>(&e.msg.kind)) {
      seq = shot->seq;
    } else if (const auto* act = std::get_if<msg::Act>(&e.msg.kind)) {
      seq = act->seq;
    }
    if (seq) {
      const bool may_move = has(owners, e.from) || has(movers, e.from);
      if (!may_move || *seq < net.game->seq || *seq > net.game->seq + moves_kept) continue;
      ++moves_kept;
      if (!has(movers, e.from)) movers.push_back(e.from);
    }
    out.push_back(e);
    if (auto* shot = std::get_if<msg::Shot>(&out.back().msg.kind)) shot->shot.pts.clear();
  }
  return out;
}

bool send_sync(Net& net, PeerId to) {
  const NetMsg sync{msg::Sync{to, net.game->start, catch_up_log(net)}};
  std::optional<std::string> line = game_line(sync, to);
  if (!line) return true;  // cannot be written: nothing to wait for
  if (line->size() <= relay_line_limit) {
    send_line(net, std::move(*line));
    return true;
  }
  // The moves still waiting are what makes it too long when the log alone
  // fits: once they are judged, only the accepted ones are left to carry.
  const NetMsg log_only{msg::Sync{to, net.game->start, log_without_points(net.game->log)}};
  const std::optional<std::string> shorter = game_line(log_only, to);
  if (!net.queue.empty() && shorter && shorter->size() <= relay_line_limit) return false;
  net.log_lines.push_back(common::format("{} ; {} (id {}) ne rejoint pas la partie en cours",
                                         too_long_line(sync, line->size()), peer_name(net, to), to));
  return true;
}

void send_join_answers(Net& net, std::span<const PlayerSetup> local_players, Clock::time_point now) {
  JoinAnswers& due = net.answers;
  if (due.roster_due.empty() && due.sync_due.empty()) return;
  if (due.last_sent && now - *due.last_sent < answer_interval) return;
  if (!net.room) {
    due = JoinAnswers{};
    return;
  }
  const bool host = is_host(net);
  const bool game_to_share = net.game && net.game->confirmed;
  if (!due.roster_due.empty()) {
    send_roster(net, local_players);
    if (host && net.lobby) {
      // One newcomer gets the lobby alone; several share one message.
      std::optional<PeerId> to;
      if (due.roster_due.size() == 1) to = due.roster_due.front();
      send_game(net, NetMsg{msg::Lobby{net.lobby->first, net.lobby->second}}, to);
    }
    if (host && game_to_share) {
      for (PeerId id : due.roster_due) {
        if (std::find(due.sync_due.begin(), due.sync_due.end(), id) == due.sync_due.end()) due.sync_due.push_back(id);
      }
    }
    due.roster_due.clear();
  }
  if (!host || !game_to_share) {
    due.sync_due.clear();
  } else if (!due.sync_due.empty()) {
    const PeerId to = due.sync_due.front();
    due.sync_due.erase(due.sync_due.begin());
    if (!send_sync(net, to)) due.sync_due.push_back(to);  // its turn comes again after the others'
  }
  due.last_sent = now;
}

void handle_incoming(Net& net, std::span<const PlayerSetup> local_players, Toasts& toasts, Clock::time_point now) {
  if (!net.link) return;
  std::vector<RelayEvent> events;
  {
    const auto lock_owner = net.link->rx_lock;
    const auto rx = net.link->rx;
    std::lock_guard lock(*lock_owner);
    if (rx) events = rx->drain();
  }
  for (auto& event : events) {
    if (std::holds_alternative<RelayEvent::Connected>(event.kind)) {
      on_connected(net, local_players, now);
    } else if (auto* closed = std::get_if<RelayEvent::Closed>(&event.kind)) {
      on_closed(net, std::move(closed->text), toasts);
    } else {
      on_server(net, std::move(std::get<RelayEvent::Server>(event.kind).msg), local_players, toasts);
    }
  }
  send_join_answers(net, local_players, now);
  run_timers(net, toasts, now);
}

}  // namespace quorvane::online
