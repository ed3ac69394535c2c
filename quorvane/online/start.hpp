// The host's start record of an online round: protocol and build, the course
// by name, OpenStreetMap reference and file fingerprint, the round's holes,
// the game set-up, the peer that plays each player and the host's settings;
// and the check of its values before a peer takes it up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ballflight/vocabulary.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::online {

using ballflight::HoleSetup;

// The game protocol number, sent in every roster and start record.
inline constexpr std::uint32_t NET_PROTOCOL = 2;
// The program version written in start records.
inline constexpr const char* net_build = "0.4.0";

struct StartMsg {
  std::uint32_t protocol = NET_PROTOCOL;
  std::string build = net_build;
  std::string course;
  std::optional<std::string> osm_ref;
  std::optional<std::string> osm_course;
  std::uint64_t fingerprint = 0;
  std::vector<HoleSetup> holes;
  GameSetup game;
  std::vector<std::uint64_t> owners;
  Settings settings;
  friend bool operator==(const StartMsg&, const StartMsg&) = default;
};

// The record's ten members, appended to `out` in record order (a `start`
// message puts them after its tag; `to_json` makes them an object).
void append_start_members(json::Object& out, const StartMsg& start);
json::Value to_json(const StartMsg& start);
// Reads the record from an object; members it does not know are skipped, so
// a `start` message's tag is skipped too.
json::Result<StartMsg> read_start(const json::Value& v);
inline json::Result<StartMsg> from_json(const json::Value& v, std::type_identity<StartMsg>) {
  return read_start(v);
}

// Nothing when the record can be played, else "départ de partie invalide : "
// followed by the first failing group ("nombre de trous", "trou", "joueurs",
// "règles").
std::optional<std::string> validate_start(const StartMsg& start);

}  // namespace quorvane::online
