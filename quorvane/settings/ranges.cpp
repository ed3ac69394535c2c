/*
 * Pulls the round's conditions in a Settings record into their declared ranges, in place, through
 * one helper that takes the field, its range and a fallback.
 */
#include "quorvane/settings/ranges.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::inline settings {
namespace {

template <class T>
void keep(T& value, SettingRange<T> range, T fallback) {
  if constexpr (std::is_floating_point_v<T>) {
    // NaN has to be caught first, because its comparisons are false and std::clamp would hand it
    // back unchanged.
    if (std::isnan(value)) {
      value = fallback;
      return;
    }
  }
  value = std::clamp(value, range.min, range.max);
}

}  // namespace

void keep_conditions_in_range(Settings& s) {
  const Settings defaults;
  keep(s.stimp, stimp_range, defaults.stimp);
  keep(s.green_firmness, firmness_range, defaults.green_firmness);
  keep(s.fairway_firmness, firmness_range, defaults.fairway_firmness);
  if (s.elevation_override) {
    // A NaN override is dropped, since a fallback number would impose an altitude.
    if (std::isnan(*s.elevation_override)) s.elevation_override.reset();
    else keep(*s.elevation_override, elevation_range, 0.0);
  }
  keep(s.temperature_c, temperature_range, defaults.temperature_c);
  keep(s.wind_mps, wind_speed_range, defaults.wind_mps);
  // Bearings are clamped, not wrapped: 400 becomes 359, not 40.
  keep(s.wind_from_deg, wind_from_range, defaults.wind_from_deg);
  keep(s.hour, hour_range, defaults.hour);
  keep(s.clouds, clouds_range, defaults.clouds);
  keep(s.curvature, curvature_range, defaults.curvature);
  keep(s.putt_forgiveness, putt_forgiveness_range, defaults.putt_forgiveness);
}

}  // namespace quorvane::settings
