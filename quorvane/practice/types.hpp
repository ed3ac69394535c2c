// Practice-range records shared by the practice range and the game root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "openconnect/messages.hpp"

namespace quorvane::practice {

using openconnect::ClubData;

// One logged practice shot. Distances in metres, speeds in m/s, angles in
// degrees, spin in rpm.
struct PracticeShot {
  std::uint64_t number = 0;  // rows logged before this one, plus 1
  std::uint64_t time = 0;    // seconds since 1970 UTC at logging
  std::string player;
  std::string club;    // two-letter club code
  std::string source;  // launch monitor name, or "clavier"
  bool putt = false;
  double ball_speed = 0.0;
  double launch_angle = 0.0;  // vertical
  double direction = 0.0;     // horizontal
  double total_spin = 0.0;
  double spin_axis = 0.0;
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double descent = 0.0;
  double carry_raw = 0.0;  // same launch over flat ground without wind
  std::optional<double> carry_lm;
  std::optional<double> to_pin;
  std::optional<ClubData> club_data;
  std::string outcome;
  std::string drill;  // empty without a drill
  std::optional<double> target;
  std::pair<double, double> landing{};  // first landing (lateral, distance) from the start along the aim line
  std::pair<double, double> rest{};     // rest point, likewise
};

}  // namespace quorvane::practice
