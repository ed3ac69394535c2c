// Relay wire protocol: the client messages games send, the server messages the
// relay sends, their compact JSON form and their two-pass reading.
//
// Every message is one JSON object tagged by the key "t". On raw TCP each
// message is one line ended by a line feed; on WebSocket it is one text
// message without line end. Writers emit compact JSON with "t" first and the
// fields in a fixed order; the `data` of a `msg` is carried as its exact text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace relay {

using PeerId = std::uint64_t;

// One publicly listed room.
struct RoomInfo {
  std::string name;
  std::uint64_t peers = 0;
  bool locked = false;

  bool operator==(const RoomInfo&) const = default;
};

// One member of a room.
struct PeerInfo {
  PeerId id = 0;
  std::string name;

  bool operator==(const PeerInfo&) const = default;
};

// The first fault found while reading a message, with the position where the
// reader stood: line from 1, column = bytes already read on that line.
struct ParseError {
  std::string description;
  std::size_t line = 1;
  std::size_t column = 0;

  // "<description> at line <L> column <C>"
  std::string text() const;

  bool operator==(const ParseError&) const = default;
};

// Messages written by a game, read by the relay.
struct ClientMsg {
  struct Hello {
    std::string name;
    bool operator==(const Hello&) const = default;
  };
  struct List {
    bool operator==(const List&) const = default;
  };
  struct Create {
    std::string room;
    std::optional<std::string> password;
    bool is_public = false;  // key "public"
    bool operator==(const Create&) const = default;
  };
  struct Join {
    std::string room;
    std::optional<std::string> password;
    bool operator==(const Join&) const = default;
  };
  struct Leave {
    bool operator==(const Leave&) const = default;
  };
  struct Msg {
    std::string data;  // one JSON value, exact text
    std::optional<PeerId> to;
    bool operator==(const Msg&) const = default;
  };
  struct Ping {
    bool operator==(const Ping&) const = default;
  };
  using Kind = std::variant<Hello, List, Create, Join, Leave, Msg, Ping>;

  Kind kind;

  // Compact JSON, no line end.
  std::string to_json() const;
  // Reads one message from a text with the white space around it stripped.
  static std::expected<ClientMsg, ParseError> parse(std::string_view text);

  bool operator==(const ClientMsg&) const = default;
};

// Messages written by the relay, read by a game.
struct ServerMsg {
  struct Welcome {
    PeerId id = 0;
    bool operator==(const Welcome&) const = default;
  };
  struct Rooms {
    std::vector<RoomInfo> rooms;
    bool operator==(const Rooms&) const = default;
  };
  struct Joined {
    std::string room;
    PeerId you = 0;
    PeerId host = 0;
    std::vector<PeerInfo> peers;
    bool operator==(const Joined&) const = default;
  };
  struct PeerJoined {
    PeerId id = 0;
    std::string name;
    bool operator==(const PeerJoined&) const = default;
  };
  struct PeerLeft {
    PeerId id = 0;
    bool operator==(const PeerLeft&) const = default;
  };
  struct Host {
    PeerId id = 0;
    bool operator==(const Host&) const = default;
  };
  struct Msg {
    PeerId from = 0;
    std::string data;  // one JSON value, exact text
    bool operator==(const Msg&) const = default;
  };
  struct Error {
    std::string msg;
    bool operator==(const Error&) const = default;
  };
  using Kind = std::variant<Welcome, Rooms, Joined, PeerJoined, PeerLeft, Host, Msg, Error>;

  Kind kind;

  std::string to_json() const;
  static std::expected<ServerMsg, ParseError> parse(std::string_view text);

  bool operator==(const ServerMsg&) const = default;
};

}  // namespace relay
