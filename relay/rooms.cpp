/*
 * Carries out client lines on the relay's shared state. `handle_line` charges the session's
 * bucket, parses the line, takes the relay's lock and passes the message to the handler for its
 * kind; the handlers rely on that lock being held. Membership is recorded twice, in the peer's
 * `room` and in the room's `members`, and both must change together. `members` is in order of
 * arrival and its front is the host, so leaving can hand the role on. Answers and notices go out
 * through `send_to` and `broadcast`.
 */
#include "relay/rooms.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "relay/passwords.hpp"
#include "relay/server.hpp"
#include "common/unicode_space.hpp"
#include "common/visible_text.hpp"

namespace relay {
namespace {

using Clock = std::chrono::steady_clock;

void send_error(RelayState& relay, PeerId id, std::string text) {
  send_to(relay, id, ServerMsg{ServerMsg::Error{std::move(text)}});
}

void on_hello(RelayState& relay, PeerId id, const ClientMsg::Hello& m) {
  auto it = relay.peers_by_id.find(id);
  if (it == relay.peers_by_id.end()) return;
  // A name with nothing visible in it would show as a blank in every list;
  // the peer keeps the name it had.
  std::string name = common::clean_name(m.name, peer_name_chars);
  if (name.empty()) {
    send_error(relay, id, std::string(blank_name_text));
    return;
  }
  it->second.name = std::move(name);
}

void on_list(RelayState& relay, PeerId id) {
  std::vector<RoomInfo> rooms;
  for (const auto& [name, room] : relay.rooms_by_name) {
    if (!room.is_public) continue;
    // The password itself never goes into the list, just whether there is one.
    rooms.push_back(RoomInfo{name, room.members.size(), room.password.has_value()});
  }
  std::stable_sort(rooms.begin(), rooms.end(),
                   [](const RoomInfo& a, const RoomInfo& b) { return a.name < b.name; });
  send_to(relay, id, ServerMsg{ServerMsg::Rooms{std::move(rooms)}});
}

// Keeps the order of `members`, so the host comes first in the list a joiner receives.
std::vector<PeerInfo> member_infos(const RelayState& relay, const Room& room) {
  std::vector<PeerInfo> peers;
  peers.reserve(room.members.size());
  for (PeerId m : room.members) peers.push_back(PeerInfo{m, peer_name(relay, m)});
  return peers;
}

void on_create(RelayState& relay, PeerId id, const ClientMsg::Create& m) {
  // Cleaned as player names are, so that "Salon" and "Salon" with a hidden
  // character in it cannot be two rooms that look the same.
  std::string name = common::clean_name(m.room, room_name_chars);
  if (name.empty() || relay.rooms_by_name.contains(name)) {
    send_error(relay, id, "le salon « " + name + " » existe déjà ou son nom est vide");
    return;
  }
  if (relay.rooms_by_name.size() >= max_rooms) {
    send_error(relay, id, "trop de salons ouverts sur ce relais");
    return;
  }
  // Comes after the checks above, so a refused creation leaves the peer in the room it was in.
  leave_room(relay, id);
  auto peer = relay.peers_by_id.find(id);
  if (peer == relay.peers_by_id.end()) return;
  Room room;
  room.members.push_back(id);
  // An empty password counts as none, so such a room is open and shown as not locked.
  if (m.password && !m.password->empty()) room.password = *m.password;
  room.is_public = m.is_public;
  peer->second.room = name;
  // Built while `room` is still a local, as the next line moves it into the map. The creator is
  // both `you` and `host`.
  ServerMsg::Joined joined{name, id, id, member_infos(relay, room)};
  relay.rooms_by_name.emplace(name, std::move(room));
  send_to(relay, id, ServerMsg{std::move(joined)});
}

void on_join(RelayState& relay, PeerId id, const ClientMsg::Join& m, Session& session) {
  const std::string& name = m.room;
  auto not_found = [&] { send_error(relay, id, "salon « " + name + " » introuvable"); };
  auto peer = relay.peers_by_id.find(id);
  if (peer == relay.peers_by_id.end()) return;
  auto it = relay.rooms_by_name.find(name);
  if (it == relay.rooms_by_name.end()) return not_found();
  Room& room = it->second;
  // Refusing a member here also means that the `leave_room` below acts on some other room, so it
  // can neither empty nor erase the one being joined.
  if (std::find(room.members.begin(), room.members.end(), id) != room.members.end()) {
    send_error(relay, id, "vous êtes déjà dans ce salon");
    return;
  }
  if (room.members.size() >= max_room_members) {
    send_error(relay, id, "salon complet");
    return;
  }
  if (room.password) {
    // One reading of the clock serves both the wait and the record of the check. The wait told to
    // the player is rounded up: 1200 ms shows as 2 s, and 1 ms as 1 s rather than 0.
    const auto now = Clock::now();
    const auto wait = password_wait(relay, peer->second.ip, room, now);
    if (wait.count() > 0) {
      // Not a guess: the password was not checked. A player who knows it may
      // be held back like this many times while others guess, and must not
      // lose the connection for it.
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
      send_error(relay, id, "trop de mots de passe incorrects : réessayez dans " + std::to_string(seconds) + " s");
      return;
    }
    // A join without a password to a locked room counts as a wrong one, and is recorded as such.
    const bool right = m.password && *m.password == *room.password;
    record_password_check(relay, peer->second.ip, room, right, now);
    if (!right) {
      // The connection ends once this answer is written: shutting it down
      // first lost the answer.
      peer->second.bad_passwords += 1;
      // The count belongs to the peer and not to the room, so trying other rooms does not start it
      // again. The flag makes `handle_line` return false after this message.
      if (peer->second.bad_passwords >= password_tries) session.answer_then_close = true;
      send_error(relay, id, "mot de passe incorrect");
      return;
    }
  }
  // The old room is left only now that nothing can refuse the join any more. The target is then
  // looked up afresh, since `leave_room` may erase a room from the map.
  leave_room(relay, id);
  it = relay.rooms_by_name.find(name);
  if (it == relay.rooms_by_name.end()) return not_found();
  // Sent before the newcomer is added, so that it goes to the others and the newcomer gets
  // `Joined` instead.
  broadcast(relay, name, ServerMsg{ServerMsg::PeerJoined{id, peer->second.name}});
  it->second.members.push_back(id);
  peer->second.room = name;
  const Room& joined_room = it->second;
  send_to(relay, id,
          ServerMsg{ServerMsg::Joined{name, id, joined_room.members.front(),
                                      member_infos(relay, joined_room)}});
}

void on_msg(RelayState& relay, PeerId id, ClientMsg::Msg& m) {
  auto peer = relay.peers_by_id.find(id);
  if (peer == relay.peers_by_id.end() || !peer->second.room) return;
  const std::string& room_name = *peer->second.room;
  if (m.to) {
    auto room = relay.rooms_by_name.find(room_name);
    if (room == relay.rooms_by_name.end()) return;
    const auto& members = room->second.members;
    // A message to someone outside the sender's room is dropped without an answer.
    if (std::find(members.begin(), members.end(), *m.to) == members.end()) return;
    send_to(relay, *m.to, ServerMsg{ServerMsg::Msg{id, flatten_line_breaks(m.data)}});
    return;
  }
  // `room_name` refers into the peer's own record; the copy stays valid whatever the broadcast
  // does to that record. The sender is a member too, so it receives its own message.
  const std::string room_copy = room_name;
  broadcast(relay, room_copy, ServerMsg{ServerMsg::Msg{id, flatten_line_breaks(m.data)}});
}

}  // namespace

// Refills for the time passed, caps, then takes one token. The balance may go below zero and a
// refused call costs as well: from 0.5 with no time passed it falls to -0.5 and refuses, then to
// -1.5. A clock reading older than `last` refills nothing.
bool charge(TokenBucket& bucket, Clock::time_point now) {
  double t = std::chrono::duration<double>(now - bucket.last).count();
  if (t < 0) t = 0;
  bucket.tokens = std::min(bucket.tokens + TokenBucket::per_second * t, TokenBucket::capacity) - 1.0;
  bucket.last = now;
  return bucket.tokens >= 0;
}

// A raw line feed inside `data` would end the message early on TCP. JSON allows raw breaks only
// between tokens, so a space there does not change the value; an escaped break inside a string is
// a backslash and a letter, and stays.
std::string flatten_line_breaks(std::string_view data) {
  std::string out(data);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return out;
}

bool handle_line(Relay& relay, PeerId id, std::string_view bytes, Session& session) {
  // Charged before parsing, so malformed lines cost a token too, and before the lock, as the
  // bucket belongs to this session. False is returned here and when `answer_then_close` is set; an
  // invalid message returns true.
  if (!charge(session.bucket, Clock::now())) return false;
  auto parsed = ClientMsg::parse(common::trim(bytes));

  std::lock_guard guard(relay.lock);
  RelayState& state = relay.state;
  if (!parsed) {
    send_error(state, id, "message invalide : " + parsed.error().text());
    return true;
  }
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, ClientMsg::Hello>) {
          on_hello(state, id, m);
        } else if constexpr (std::is_same_v<T, ClientMsg::List>) {
          on_list(state, id);
        } else if constexpr (std::is_same_v<T, ClientMsg::Create>) {
          on_create(state, id, m);
        } else if constexpr (std::is_same_v<T, ClientMsg::Join>) {
          on_join(state, id, m, session);
        } else if constexpr (std::is_same_v<T, ClientMsg::Leave>) {
          leave_room(state, id);
        } else if constexpr (std::is_same_v<T, ClientMsg::Msg>) {
          on_msg(state, id, m);
        }
        // Ping: the charge above was all.
      },
      parsed->kind);
  // Looked at after the message has been handled, so a create or join that succeeded counts at
  // once. Once set, the flag is not cleared here.
  if (!session.introduced) {
    auto peer = state.peers_by_id.find(id);
    session.introduced = std::holds_alternative<ClientMsg::Hello>(parsed->kind) ||
                         (peer != state.peers_by_id.end() && peer->second.room);
  }
  return !session.answer_then_close;
}

void leave_room(RelayState& relay, PeerId id) {
  auto peer = relay.peers_by_id.find(id);
  if (peer == relay.peers_by_id.end()) return;
  // Cleared first, so the peer counts as out of any room before the others are told.
  std::optional<std::string> name = std::exchange(peer->second.room, std::nullopt);
  if (!name) return;
  auto it = relay.rooms_by_name.find(*name);
  if (it == relay.rooms_by_name.end()) return;
  auto& members = it->second.members;
  const bool was_host = !members.empty() && members.front() == id;
  std::erase(members, id);
  // The last member's leaving removes the room along with its password, and its name is free
  // again.
  if (members.empty()) {
    relay.rooms_by_name.erase(it);
    return;
  }
  broadcast(relay, *name, ServerMsg{ServerMsg::PeerLeft{id}});
  // With members 4, 7, 9 and 4 leaving, 7 and 9 get `PeerLeft` for 4 and then `Host` for 7, the
  // new front. The room is looked up again because `it` is not relied on after a broadcast.
  if (was_host) {
    auto again = relay.rooms_by_name.find(*name);
    if (again != relay.rooms_by_name.end() && !again->second.members.empty()) {
      broadcast(relay, *name, ServerMsg{ServerMsg::Host{again->second.members.front()}});
    }
  }
}

void broadcast(RelayState& relay, const std::string& room, const ServerMsg& msg) {
  auto it = relay.rooms_by_name.find(room);
  if (it == relay.rooms_by_name.end()) return;
  // Written out once and shared by all the recipients' queues, rather than once per member.
  const SharedText text = std::make_shared<const std::string>(msg.to_json());
  // Copy: a cut peer stays in the room until its own thread unregisters it,
  // but copying keeps the loop safe whatever enqueue does.
  const std::vector<PeerId> members = it->second.members;
  for (PeerId m : members) enqueue(relay, m, text);
}

}  // namespace relay
