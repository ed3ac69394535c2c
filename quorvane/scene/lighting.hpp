// The scene's light state (hour, date, latitude, sun, exposure, haze, cloud
// cover, shadows) and the look of the picture read from QUORVANE_LOOK.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"

namespace quorvane::scene::sky {

struct Lighting {
  float hour = 14.0f;
  std::uint32_t day_of_year = 245;
  float latitude_deg = 46.0f;
  float sun_lux = 32000.0f;
  float exposure_ev = 12.5f;
  float haze = 0.35f;
  float clouds = 0.35f;
  bool shadows = true;
};

// The default light from the values of QUORVANE_HOUR and QUORVANE_DEBUG
// (absent when the variable is not set). An hour that `hour_of` refuses
// leaves the default hour.
Lighting lighting_from(std::optional<std::string_view> hour_value,
                       std::optional<std::string_view> debug_value);

// The hour of a QUORVANE_HOUR value: a 32-bit float from 0 to 24, written
// with a decimal point. Anything else (a comma, an infinity, a NaN, an hour
// outside the day) gives the French warning that the default hour is used:
// such an hour would put the sun under the horizon or nowhere and the
// picture would turn black.
std::expected<float, std::string> hour_of(std::string_view value);

// The default light read from the environment.
Lighting default_lighting();

// Start-up: warns once when QUORVANE_HOUR is set to an unusable hour.
void warn_unusable_hour(engine::Res<engine::Log> log);

// Day of the year as the sun uses it: 0 counts as 1, above 366 as 366.
std::uint32_t effective_day(std::uint32_t day_of_year);

enum class ToneMapping : std::uint8_t {
  AcesFitted,
  TonyMcMapface,
  SomewhatBoringDisplayTransform,
  BlenderFilmic,
  KhronosPbrNeutral,
  AgX,
};

// "aces", "tony", "boring", "blender", "khronos" (exactly); anything else AgX.
ToneMapping tone_mapping_of(std::string_view word);

struct LookPreset {
  float sat = 1.15f;
  float con = 1.1f;
  float amb = 6000.0f;
  float ev = 0.0f;
  float bloom = 0.07f;
  float temp = 0.0f;
  float sky = 2.2f;
  float glow = 0.1f;
  float refl = 0.08f;
  ToneMapping tm = ToneMapping::TonyMcMapface;
};

// The look from a QUORVANE_LOOK value: "key=value" settings separated by
// ";" or ",".
LookPreset look_from(std::optional<std::string_view> look_value);

// The look read afresh from the environment.
LookPreset look_preset_from_env();

}  // namespace quorvane::scene::sky
