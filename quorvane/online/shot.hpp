// The record of one played shot as it travels between the peers of an online
// round: start, thinned trajectory, landing and end points, the shot's
// numbers, how it ended, its end text and the launch it came from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/simulate.hpp"
#include "ballflight/vocabulary.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace quorvane::online {

using ballflight::Point3;
using ballflight::ShotEnd;

// The launch monitor's details of a shot that came from one.
struct LmDetails {
  std::string device;
  std::optional<double> carry;  // m, the monitor's own carry
  // Club data are not carried online; a received shot never has them.
  friend bool operator==(const LmDetails&, const LmDetails&) = default;
};

// The launch record of a shot in play (what the shot state holds): launch
// values before lie and slope adjustments, shot numbers, flat-ground carry,
// putt flag and club index.
struct ShotLaunch {
  std::string player;
  ballflight::Launch launch;
  std::optional<LmDetails> lm;
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double descent = 0.0;
  double carry_raw = 0.0;  // 0 for a putt
  bool putt = false;
  std::uint8_t club = 0;  // club code index 0..26, 26 ("PT") for a putt
  friend bool operator==(const ShotLaunch&, const ShotLaunch&) = default;
};

// One kept trajectory point: t, x, y, z and the phase as 0.0, 1.0 or 2.0.
using NetPoint = std::array<float, 5>;

struct NetShot {
  std::uint64_t hole = 0;
  std::uint64_t player = 0;
  Point3 from{};
  std::vector<NetPoint> pts;
  Point3 final_pos{};
  std::optional<Point3> first_landing;
  std::optional<Point3> water_entry;
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double flight_time = 0.0;
  double descent = 0.0;
  ShotEnd end = ballflight::HoledEnd{};
  std::string label;  // at most 80 characters
  std::string club;   // club code
  bool putt = false;
  std::array<double, 5> launch{};  // speed, vla, hla, spin, axis
  double carry_raw = 0.0;
  std::optional<std::string> device;
  std::optional<double> carry_lm;
  friend bool operator==(const NetShot&, const NetShot&) = default;
};

inline constexpr std::size_t max_shot_points = 4000;
inline constexpr double max_coordinate = 1'000'000.0;
inline constexpr double thin_interval_s = 0.05;

// Builds the record of a shot the owner's game has just simulated.
NetShot net_shot_from_flight(std::uint64_t hole, std::uint64_t player, const ballflight::SimResult& sim,
                             const Point3& from, const ShotLaunch& launch, const ShotEnd& end,
                             std::string_view end_text);

// True when every position, number and point lies within the record's bounds.
bool net_shot_valid(const NetShot& shot);

// The launch record of a received shot, for the round's current player.
ShotLaunch launch_from_net_shot(const NetShot& shot, std::string_view player_name);

// The phase of a received point from its fifth number: truncated toward zero,
// NaN giving 0; 0 flight, 1 bounce, anything else roll (2).
std::uint8_t point_phase(float k);

// Compact JSON object, keys in record order; non-finite numbers and absent
// values as null.
json::Value to_json(const NetShot& shot);
json::Result<NetShot> read_net_shot(const json::Value& v);
inline json::Result<NetShot> from_json(const json::Value& v, std::type_identity<NetShot>) {
  return read_net_shot(v);
}

}  // namespace quorvane::online
