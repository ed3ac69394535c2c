// The game messages that the peers of an online room exchange through the
// relay, tagged by "k", and the round's message log that a late joiner gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "quorvane/online/shot.hpp"
#include "quorvane/online/start.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::online {

using PeerId = std::uint64_t;

struct LogEntry;

namespace msg {

struct Roster {
  std::vector<PlayerSetup> players;
  std::uint32_t protocol = NET_PROTOCOL;
  friend bool operator==(const Roster&, const Roster&) = default;
};
struct Lobby {
  std::string course;
  std::string format;
  friend bool operator==(const Lobby&, const Lobby&) = default;
};
struct Start {
  StartMsg start;
  friend bool operator==(const Start&, const Start&) = default;
};
struct Shot {
  std::uint32_t seq = 0;
  NetShot shot;
  friend bool operator==(const Shot&, const Shot&) = default;
};
struct Act {
  std::uint32_t seq = 0;
  GameAction action;
  friend bool operator==(const Act&, const Act&) = default;
};
struct Chat {
  std::string text;
  friend bool operator==(const Chat&, const Chat&) = default;
};
struct Left {
  PeerId id = 0;
  PeerId to = 0;
  friend bool operator==(const Left&, const Left&) = default;
};
struct Reassign {
  PeerId owner = 0;
  PeerId to = 0;
  friend bool operator==(const Reassign&, const Reassign&) = default;
};
struct Sync {
  PeerId to = 0;
  StartMsg start;
  std::vector<LogEntry> log;
  friend bool operator==(const Sync&, const Sync&);
};

}  // namespace msg

// Tags in declaration order.
inline constexpr std::array<std::string_view, 9> NET_MSG_TAGS = {
    "roster", "lobby", "start", "shot", "act", "chat", "left", "reassign", "sync"};

struct NetMsg {
  using Kind = std::variant<msg::Roster, msg::Lobby, msg::Start, msg::Shot, msg::Act, msg::Chat, msg::Left,
                            msg::Reassign, msg::Sync>;
  Kind kind;

  // Compact JSON, "k" first, fields in declaration order.
  std::string serialize() const;
  json::Value to_value() const;
  // One JSON object; any broken rule is an error (never a partial message).
  static json::Result<NetMsg> parse(std::string_view text);
  static json::Result<NetMsg> from_value(const json::Value& v);

  friend bool operator==(const NetMsg&, const NetMsg&) = default;
};

// One entry of an online round's log: the sender (0 for an entry this game
// made itself) and the whole message.
struct LogEntry {
  PeerId from = 0;
  NetMsg msg;
  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

}  // namespace quorvane::online
