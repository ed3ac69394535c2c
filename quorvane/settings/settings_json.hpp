// The JSON form of the settings records: the configuration file (indented
// layout, read from its text) and the settings, game set-up and players
// carried by online messages (compact layout, read from the parsed message).
// Both readings accept and refuse exactly the same documents.
//
// Reading: a record is an object (unknown keys skipped, a repeated key
// refused) or an array of its field values in declared order; absent keys of
// Config, Settings, GameSetup and SoundSettings take the record's default;
// PlayerSetup, Profile, BagClub and the values of AutoPutt "Fixed" have
// required keys. Any error fails the whole read.
//
// Writing: every key in declared order; a number that is not finite (which
// JSON cannot hold) is written as the field's default value, so that a
// written file always reads back.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline settings {

// ---- Reading from text (errors carry line and column) ----------------------

// The configuration file's content: one JSON value, only blanks after it.
json::Result<Config> read_config_text(std::string_view text);

// ---- Reading from an already parsed value (errors carry no position) -------

json::Result<Config> read_config(const json::Value& v);
// The settings of the online start message.
json::Result<Settings> read_settings_buffered(const json::Value& v);
json::Result<GameSetup> read_game_setup(const json::Value& v);
json::Result<std::vector<PlayerSetup>> read_players(const json::Value& v);
json::Result<PlayerSetup> read_player(const json::Value& v);
json::Result<Profile> read_profile(const json::Value& v);
json::Result<BagClub> read_bag_club(const json::Value& v);
json::Result<SoundSettings> read_sound(const json::Value& v);
json::Result<AutoPutt> read_auto_putt(const json::Value& v);
json::Result<HoleSelection> read_hole_selection(const json::Value& v);

// An enumeration without values: its text, or an object whose only key is the
// text with the value null. A variant index is never accepted.
template <class E>
json::Result<E> read_enum_value(const json::Value& v) {
  return json::read_enum<E>(v, enum_texts<E>());
}

// Hooks for json::read_as<T>, so that other records can hold these.
inline json::Result<Config> from_json(const json::Value& v, std::type_identity<Config>) {
  return read_config(v);
}
inline json::Result<Settings> from_json(const json::Value& v, std::type_identity<Settings>) {
  return read_settings_buffered(v);
}
inline json::Result<GameSetup> from_json(const json::Value& v, std::type_identity<GameSetup>) {
  return read_game_setup(v);
}
inline json::Result<PlayerSetup> from_json(const json::Value& v, std::type_identity<PlayerSetup>) {
  return read_player(v);
}
inline json::Result<Profile> from_json(const json::Value& v, std::type_identity<Profile>) {
  return read_profile(v);
}
inline json::Result<BagClub> from_json(const json::Value& v, std::type_identity<BagClub>) {
  return read_bag_club(v);
}

// ---- Writing ----------------------------------------------------------------

json::Value to_json(const Config& config);
json::Value to_json(const Settings& settings);
json::Value to_json(const GameSetup& game);
json::Value to_json(const PlayerSetup& player);
json::Value to_json(const Profile& profile);
json::Value to_json(const BagClub& club);
json::Value to_json(const SoundSettings& sound);
json::Value to_json(const AutoPutt& auto_putt);
json::Value to_json(const HoleSelection& holes);
json::Value to_json(const std::vector<PlayerSetup>& players);

template <class E>
  requires std::is_enum_v<E>
json::Value to_json(E value) {
  return json::enum_value(static_cast<std::size_t>(value), enum_texts<E>());
}

// The configuration file's text: indented, keys in declared order, no line
// break at the end.
std::string write_config_text(const Config& config);

}  // namespace quorvane::settings
