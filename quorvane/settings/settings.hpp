// The user's settings and saved player profiles: every choice that outlives a
// round. `Settings` and `Profiles` are engine resources; `Config` is what the
// configuration file holds. A value-initialised record is the record's default
// (`Settings{}` is the default settings, `GameSetup{}` the default game set-up).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/settings/enums.hpp"

namespace quorvane::inline settings {

// One club of a player's bag: its code as text ("DR", "PW"...; any text is
// kept as it is) and the player's carry with it, in metres.
struct BagClub {
  std::string club;
  double carry = 0.0;

  bool operator==(const BagClub&) const = default;
};

// One player of a game set-up.
struct PlayerSetup {
  std::string name;
  double handicap = 0.0;  // handicap index
  std::uint64_t team = 0;  // players with the same number form a team
  std::optional<std::uint64_t> tee;  // index into each hole's tees; none: the hole's tee
  bool left_handed = false;
  std::vector<BagClub> bag;

  bool operator==(const PlayerSetup&) const = default;
};

// A saved player: a player without team and tee.
struct Profile {
  std::string name;
  double handicap = 0.0;
  bool left_handed = false;
  std::vector<BagClub> bag;

  bool operator==(const Profile&) const = default;
};

// The one player of the default game set-up: "Joueur 1", handicap 0, team 0,
// no tee, right-handed, empty bag.
inline PlayerSetup default_player() {
  PlayerSetup p;
  p.name = "Joueur 1";
  return p;
}

// The game set-up: format, order of play, players and rules options. It is
// copied into the round when a round starts and sent to online peers.
struct GameSetup {
  Format format = Format::StrokePlay;
  Rotation rotation = Rotation::Classic;
  std::vector<PlayerSetup> players{default_player()};
  bool handicap_play = false;
  double gimme_m = 0.9;  // 0: never
  AutoPutt auto_putt;
  bool quorvanes = true;  // replayed shots allowed
  std::optional<std::uint32_t> max_over_par = 5;  // none: no maximum
  bool auto_pick = true;

  bool operator==(const GameSetup&) const = default;
};

// Volumes per kind and voice switches.
struct SoundSettings {
  float sfx = 0.9f;
  float ambience = 0.6f;
  float voice = 0.9f;
  bool commentary = true;
  bool reactions = true;

  bool operator==(const SoundSettings&) const = default;
};

// The public room relay used for online play by default (secure WebSocket,
// path "/relay"); a setting like any other.
inline constexpr const char* default_relay_url = "wss://relay.quorvane.org/relay";

// The HUD data tiles shown on a fresh installation, in display order.
std::vector<HudTile> default_tiles();

// Every user setting (the engine resource). Field order is the file's key order.
struct Settings {
  GameSetup game;
  std::uint64_t tee_rank = 1;
  PinDay pin_day = PinDay::Thursday;
  std::optional<std::uint64_t> course;  // position in the course library's list
  HoleSelection holes;
  double stimp = 10.0;
  std::uint64_t green_firmness = 1;
  std::uint64_t fairway_firmness = 1;
  WindPreset wind_preset = WindPreset::None;
  double wind_mps = 0.0;
  double wind_from_deg = 270.0;
  std::optional<double> elevation_override;
  double temperature_c = 18.0;
  float hour = 14.0f;
  float clouds = 0.3f;
  bool shadows = true;
  GraphicsQuality graphics = GraphicsQuality::High;
  bool realistic = true;
  double casual_boost = 1.0;
  bool casual_driver_only = false;
  double curvature = 1.0;
  std::uint64_t putt_forgiveness = 1;
  bool putt_assist = false;
  bool metric = true;
  TracerColor tracer = TracerColor::Yellow;
  bool tracer_thick = false;
  std::vector<HudTile> tiles = default_tiles();
  bool show_gimme_circle = true;
  bool green_grid = true;
  bool green_heatmap = false;
  bool putt_preview = false;
  bool auto_flyover = true;
  TravelMode travel = TravelMode::Teleport;
  bool travel_autostart = false;
  bool head_bob = true;
  double skill = 1.0;
  float anim_speed = 1.0f;
  std::uint16_t port = 921;
  float volume = 0.8f;
  SoundSettings sound;
  float screen_width_mm = 3000.0f;
  float screen_offset_mm = 0.0f;
  bool narrow = false;
  std::string relay = default_relay_url;

  bool operator==(const Settings&) const = default;
};

// The saved player profiles (the engine resource).
struct Profiles {
  std::vector<Profile> list;

  bool operator==(const Profiles&) const = default;
};

// The content of the configuration file.
struct Config {
  Settings settings;
  std::vector<Profile> profiles;
  // Course folders the player added on the add-course page, in the order
  // added; written only when there is one.
  std::vector<std::string> course_folders;

  bool operator==(const Config&) const = default;
};

}  // namespace quorvane::settings
