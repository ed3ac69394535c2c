// The wind of the hole in play and the gust of each shot. A hole's wind
// depends only on the preset and the hole index, so every player and every
// online peer meets the same wind; a shot's gust depends on the shot's seed.
#pragma once

#include <cstdint>

#include "ballflight/aero.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline rules {

// The wind of the hole in play (the gust of a shot is never stored here).
struct Wind {
  bool set = false;  // computed at least once
  std::uint64_t hole = 0;  // index of the hole it was computed for
  double speed = 0.0;  // m/s
  double from_deg = 0.0;  // direction it blows from, degrees clockwise from north
  friend bool operator==(const Wind&, const Wind&) = default;
};

// A 64-bit value hashed to a number in [0, 1).
double wind_hash(std::uint64_t v);

// Speed range [low, high) of a drawn preset, and its gust variation.
struct WindRange {
  double low = 0.0;
  double high = 0.0;
};
WindRange wind_range(WindPreset preset);
double gust_variation(WindPreset preset);

// Updates `wind` for hole index `hole`: drawn once per hole for Calm, Breezy
// and Gusty, re-read from the settings every time for Manual.
void wind_for_hole(std::uint64_t hole, const Settings& settings, Wind& wind);

// The air of one shot: the course's (or the overridden) altitude, the
// temperature of the settings, and the hole's wind varied by the shot's gust.
// The gust turns around the hole's own direction `from_deg`.
ballflight::Environment wind_gust(double course_elevation, const Settings& settings, double speed, double from_deg,
                                  std::uint64_t seed);

}  // namespace quorvane::rules
