// The ranges in which the settings page and the conditions step let a
// player set the round's conditions and rules, and the check that brings
// settings that came from elsewhere (another player's game) into them.
#pragma once

#include <cstdint>

#include "quorvane/settings/settings.hpp"

namespace quorvane::inline settings {

template <class T>
struct SettingRange {
  T min;
  T max;
};

inline constexpr SettingRange<double> stimp_range{6.0, 14.0};
inline constexpr SettingRange<std::uint64_t> firmness_range{0, 4};
inline constexpr SettingRange<double> elevation_range{0.0, 3000.0};
inline constexpr SettingRange<double> temperature_range{-5.0, 40.0};
inline constexpr SettingRange<double> wind_speed_range{0.0, 15.0};
inline constexpr SettingRange<double> wind_from_range{0.0, 359.0};
inline constexpr SettingRange<float> hour_range{6.0f, 20.5f};
inline constexpr SettingRange<float> clouds_range{0.0f, 1.0f};
inline constexpr SettingRange<double> curvature_range{0.0, 1.0};
inline constexpr SettingRange<std::uint64_t> putt_forgiveness_range{0, 2};

// Brings the round's conditions and rules (greens, fairways, air, wind,
// light, sky, curvature, putting difficulty) into the pages' ranges: a value
// beyond an end takes that end, a value that is not a number the default.
void keep_conditions_in_range(Settings& settings);

}  // namespace quorvane::settings
