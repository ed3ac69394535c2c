// The record of one played shot, with what the launch monitor told about it,
// and the message sent once per shot that has come to rest: the round's
// rules, its history, sounds and commentary all read them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/vocabulary.hpp"
#include "openconnect/messages.hpp"

namespace quorvane::inline rules {

using ballflight::Point3;
using ballflight::ShotEnd;

// What a launch monitor told about a shot besides its launch.
struct LaunchMonitorData {
  std::optional<double> carry_lm;  // m
  std::optional<openconnect::ClubData> club;
  std::string device;
};

// The record of one played shot.
struct ShotInfo {
  std::optional<double> to_pin_after;  // filled when the shot ends
  std::string player;
  std::string label;  // end text, filled when the shot ends
  std::optional<LaunchMonitorData> lm;
  ballflight::Launch launch;  // as received, before any adjustment
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double descent = 0.0;  // degrees
  double carry_raw = 0.0;  // flat ground, no wind; 0 for a putt
  bool putt = false;
  std::uint8_t club = 0;  // 26 for every putt
};

// Sent once per shot that has come to rest.
struct ShotFinished {
  ShotInfo shot;  // with to_pin_after and label filled
  std::vector<std::array<float, 3>> trace;  // course coordinates, >= 0.1 s apart, then the final position
  ShotEnd end;
  Point3 final_pos{};
  Point3 from{};
};

}  // namespace quorvane::rules
