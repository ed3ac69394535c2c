// Rooms and message handling: the rate limiter, the handler of every message a
// peer sends, and the room operations (join order, host hand-over, routing).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "relay/protocol.hpp"

namespace relay {

struct Relay;
struct RelayState;

inline constexpr std::size_t max_rooms = 128;
inline constexpr std::size_t max_room_members = 8;
inline constexpr std::size_t room_name_chars = 40;
inline constexpr std::size_t peer_name_chars = 32;
inline constexpr std::uint32_t password_tries = 11;  // this wrong password shuts the connection

// Answer to a `hello` whose name has nothing visible left once cleaned.
inline constexpr std::string_view blank_name_text = "nom de joueur vide : choisissez un nom visible";

// Wrong passwords given by one client address, or for one room.
struct PasswordFailures {
  std::uint32_t count = 0;
  std::chrono::steady_clock::time_point last{};          // the latest one
  std::chrono::steady_clock::time_point closed_until{};  // no password is checked before
};

// One client address (`limit_key`) in a room's queue for password checks.
struct PasswordTurn {
  std::uint32_t checks = 0;  // its passwords this room checked, and its turns let go
  std::optional<std::chrono::steady_clock::time_point> waiting_since;  // none: not waiting
  std::chrono::steady_clock::time_point last_asked{};
};

// Once a room checks at most one password a second, the check goes to the
// waiting address whose network (`network_key`) had the fewest, then to the
// one that had the fewest itself, then to the one waiting longest: a player's
// first try comes before anyone's second, however many addresses guess.
struct PasswordQueue {
  std::map<boost::asio::ip::address, PasswordTurn> by_address;
  std::map<boost::asio::ip::address, std::uint32_t> checks_by_network;
  // The first in line when last looked for; none: to be looked for again.
  std::optional<boost::asio::ip::address> first;
};

struct Room {
  std::vector<PeerId> members;  // join order; the first is the host
  std::optional<std::string> password;
  bool is_public = false;
  PasswordFailures wrong_passwords;  // lives and dies with the room
  PasswordQueue password_queue;      // likewise
};

// Rate limiter of one connection: bursts of 80 messages, 40 per second after.
struct TokenBucket {
  static constexpr double capacity = 80.0;
  static constexpr double per_second = 40.0;

  double tokens = capacity;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Charges one message at `now`; false when the peer went over its rate.
bool charge(TokenBucket& bucket, std::chrono::steady_clock::time_point now);

// What a connection thread keeps about its peer from one message to the next.
struct Session {
  TokenBucket bucket;
  bool introduced = false;        // it said hello or entered a room
  bool answer_then_close = false;  // the relay ends it once its answers are written
};

// Handles one message of a peer (a raw-TCP line with its line end, or a
// WebSocket text message; valid UTF-8). Takes the relay lock itself, after
// parsing. False: end the connection (after writing what is queued when
// `session.answer_then_close` is set).
bool handle_line(Relay& relay, PeerId id, std::string_view bytes, Session& session);

// With the lock held.
void leave_room(RelayState& relay, PeerId id);
void broadcast(RelayState& relay, const std::string& room, const ServerMsg& msg);

// Raw line breaks inside a forwarded value become blanks: outside strings they
// are insignificant white space, and a raw-TCP reader would take them for the
// end of a message.
std::string flatten_line_breaks(std::string_view data);

}  // namespace relay
