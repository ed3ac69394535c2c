/*
 * Computes the wind a hole keeps and the air a shot flies through, with no stored random state: a
 * hash of the hole index or of the shot's seed supplies the draws. `wind_for_hole` fills the
 * record; its speed and direction can then be handed to `wind_gust`, which varies them by an
 * amount that depends on the preset.
 */
#include "quorvane/rules/wind.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::inline rules {

double wind_hash(std::uint64_t v) {
  std::uint64_t z = v ^ 0xD1B54A32D192ED03ull;
  z ^= z >> 31;
  z *= 0xBF58476D1CE4E5B9ull;
  // The first term has 53 bits and the xor adds none above them, so the result stays below 1.
  return static_cast<double>((z >> 11) ^ (z >> 40)) * 0x1p-53;
}

WindRange wind_range(WindPreset preset) {
  switch (preset) {
    case WindPreset::Calm: return {0.0, 2.2352};
    case WindPreset::Breezy: return {2.2352, 4.4704};
    case WindPreset::Gusty: return {4.4704, 11.176};
    default: return {0.0, 0.0};
  }
}

double gust_variation(WindPreset preset) {
  switch (preset) {
    case WindPreset::Calm:
    case WindPreset::Breezy: return 0.15;
    case WindPreset::Gusty: return 0.35;
    default: return 0.0;
  }
}

void wind_for_hole(std::uint64_t hole, const Settings& settings, Wind& wind) {
  const WindPreset preset = settings.wind_preset;
  if (wind.set && wind.hole == hole && preset != WindPreset::Manual) return;
  switch (preset) {
    case WindPreset::None:
      wind.speed = 0.0;
      wind.from_deg = 0.0;
      break;
    case WindPreset::Manual:
      wind.speed = settings.wind_mps;
      wind.from_deg = settings.wind_from_deg;
      break;
    default: {
      // Counting from 1 matters: a zero would make both products zero and the two draws identical.
      const std::uint64_t k = hole + 1;
      const WindRange range = wind_range(preset);
      const double u1 = wind_hash(k * 0x28B7BD766A05068Bull);
      const double u2 = wind_hash(k * 0x3A5A1A4D5795A0ADull);
      wind.speed = u1 * (range.high - range.low) + range.low;
      double dir = std::fmod((u2 - 0.5) * 60.0 + 194.811073587925, 360.0);
      if (dir < 0.0) dir += 360.0;
      wind.from_deg = dir;
      break;
    }
  }
  wind.set = true;
  wind.hole = hole;
}

ballflight::Environment wind_gust(double course_elevation, const Settings& settings, double speed, double from_deg,
                                  std::uint64_t seed) {
  constexpr std::uint64_t mix = 0x9E3779B97F4A7C15ull;
  const double v = gust_variation(settings.wind_preset);
  const double factor = 1.0 + v * (2.0 * wind_hash(seed * mix) - 1.0);
  // The changed seed separates the direction draw from the strength draw. The swing is 40 times
  // the variation, so 14 degrees at 0.35.
  const double dir_deg = from_deg + (2.0 * wind_hash((seed ^ 0x5555u) * mix) - 1.0) * 40.0 * v;

  ballflight::Environment env = ballflight::make_environment(
      settings.elevation_override.value_or(course_elevation), settings.temperature_c, 0.5);
  const double raw = speed * factor;
  // A negative or NaN speed becomes still air.
  const double s = raw > 0.0 ? raw : 0.0;
  const double d = dir_deg * std::numbers::pi / 180.0;
  env.wind = {-s * std::sin(d), -s * std::cos(d), 0.0};
  return env;
}

}  // namespace quorvane::rules
