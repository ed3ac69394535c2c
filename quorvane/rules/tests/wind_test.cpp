/*
 * Checks the wind of a hole and the gust of a shot against fixed numbers and bounds. Two helpers
 * turn the environment's wind vector back into a speed and a bearing, so a result can be set
 * beside the arguments that produced it. The hole tests cover drawing, keeping and re-reading a
 * wind; the gust tests sweep seeds to see how far speed and direction stray, then compare density
 * and gravity with a directly built environment.
 */
#include "quorvane/rules/wind.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorvane {
namespace {

Settings with_preset(WindPreset preset) {
  Settings s;
  s.wind_preset = preset;
  return s;
}

double speed_of(const ballflight::Environment& env) { return std::hypot(env.wind.x, env.wind.y); }

// Direction the air comes from, degrees clockwise from north, in [0, 360).
double from_of(const ballflight::Environment& env) {
  // The vector points where the air goes, so both parts are negated; atan2 takes east before north
  // to count clockwise from north. For (5, 0) it yields -90, returned as 270.
  double d = std::atan2(-env.wind.x, -env.wind.y) * 180.0 / std::numbers::pi;
  return d < 0 ? d + 360.0 : d;
}

double angle_gap(double a, double b) {
  // Goes the short way round: 350 and 10 differ by 340, which becomes 20.
  const double d = std::fmod(std::abs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

TEST(WindForHole, DrawnWindsAreFixedByPresetAndHole) {
  Wind w;
  wind_for_hole(0, with_preset(WindPreset::Gusty), w);
  EXPECT_TRUE(w.set);
  EXPECT_EQ(w.hole, 0u);
  // The same values on every machine.
  EXPECT_DOUBLE_EQ(w.speed, 9.132741569476906);
  EXPECT_DOUBLE_EQ(w.from_deg, 187.74540918741266);

  // Starts from a wind already set for hole 0, so the new index alone must force the draw.
  Wind next = w;
  wind_for_hole(1, with_preset(WindPreset::Gusty), next);
  EXPECT_DOUBLE_EQ(next.speed, 11.136144088185565);
  EXPECT_DOUBLE_EQ(next.from_deg, 216.88292147758477);

  for (WindPreset preset : {WindPreset::Calm, WindPreset::Breezy, WindPreset::Gusty}) {
    const WindRange range = wind_range(preset);
    for (std::uint64_t hole = 0; hole < 200; ++hole) {
      Wind a, b;
      wind_for_hole(hole, with_preset(preset), a);
      wind_for_hole(hole, with_preset(preset), b);
      EXPECT_EQ(a, b);
      EXPECT_GE(a.speed, range.low);
      EXPECT_LT(a.speed, range.high);
      // The draw spans 30 degrees either side of about 194.81; these limits are that span,
      // slightly widened.
      EXPECT_GE(a.from_deg, 164.8);
      EXPECT_LT(a.from_deg, 224.82);
    }
  }
}

TEST(WindForHole, KeepsTheHoleWindButRereadsManualSettings) {
  Settings s = with_preset(WindPreset::Calm);
  Wind w;
  wind_for_hole(3, s, w);
  const Wind first = w;
  s.wind_preset = WindPreset::Gusty;  // not re-drawn until the hole changes
  wind_for_hole(3, s, w);
  EXPECT_EQ(w, first);

  // Manual must get past the early return although hole 3 is already stored.
  s.wind_preset = WindPreset::Manual;
  s.wind_mps = 5.0;
  s.wind_from_deg = 270.0;
  wind_for_hole(3, s, w);
  EXPECT_EQ(w.speed, 5.0);
  EXPECT_EQ(w.from_deg, 270.0);
  s.wind_mps = 7.5;
  wind_for_hole(3, s, w);
  EXPECT_EQ(w.speed, 7.5);

  s.wind_preset = WindPreset::None;
  wind_for_hole(4, s, w);
  EXPECT_EQ(w, (Wind{true, 4, 0.0, 0.0}));
}

TEST(WindGust, ManualWindBlowsExactlyAsSet) {
  Settings s = with_preset(WindPreset::Manual);
  s.wind_mps = 5.0;
  s.wind_from_deg = 270.0;
  for (std::uint64_t seed : {0ull, 1ull, 12345ull, ~0ull}) {
    const auto env = wind_gust(100.0, s, 5.0, 270.0, seed);
    EXPECT_DOUBLE_EQ(env.wind.x, 5.0);  // a west wind blows toward the east
    // The cosine of 270 degrees is not exactly zero in floating point, hence the tolerance.
    EXPECT_NEAR(env.wind.y, 0.0, 1e-12);
    EXPECT_EQ(env.wind.z, 0.0);
  }
  EXPECT_EQ(speed_of(wind_gust(0.0, s, 0.0, 123.0, 7)), 0.0);
}

TEST(WindGust, GustsStayWithinTheirPresetBounds) {
  struct Case {
    WindPreset preset;
    double strength;
    double degrees;
  };
  // Each angle is 40 times the strength: 0.15 gives 6 degrees, 0.35 gives 14.
  for (const Case c : {Case{WindPreset::Calm, 0.15, 6.0}, Case{WindPreset::Breezy, 0.15, 6.0},
                       Case{WindPreset::Gusty, 0.35, 14.0}}) {
    Settings s = with_preset(c.preset);
    s.wind_from_deg = 0.0;  // the settings' manual direction plays no part
    double low = 10, high = 0, widest = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
      const auto env = wind_gust(0.0, s, 4.0, 195.0, seed);
      const double ratio = speed_of(env) / 4.0;
      low = std::min(low, ratio);
      high = std::max(high, ratio);
      widest = std::max(widest, angle_gap(from_of(env), 195.0));
      EXPECT_EQ(env.wind.x, wind_gust(0.0, s, 4.0, 195.0, seed).wind.x);  // reproducible
    }
    EXPECT_GE(low, 1.0 - c.strength - 1e-12);
    EXPECT_LE(high, 1.0 + c.strength + 1e-12);
    EXPECT_LT(low, 1.0 - 0.8 * c.strength);  // the range is used
    EXPECT_GT(high, 1.0 + 0.8 * c.strength);
    EXPECT_LE(widest, c.degrees + 1e-9);
    EXPECT_GT(widest, 0.8 * c.degrees);
  }
}

TEST(WindGust, AirFromAltitudeAndTemperature) {
  Settings s = with_preset(WindPreset::None);
  s.temperature_c = 25.0;
  const auto env = wind_gust(800.0, s, 0.0, 0.0, 1);
  const auto expected = ballflight::make_environment(800.0, 25.0, 0.5);
  EXPECT_EQ(env.density, expected.density);
  EXPECT_EQ(env.gravity, expected.gravity);
  // An override of zero still counts as set and must win over the course's 800.
  s.elevation_override = 0.0;
  EXPECT_EQ(wind_gust(800.0, s, 0.0, 0.0, 1).density, ballflight::make_environment(0.0, 25.0, 0.5).density);
}

}  // namespace
}  // namespace quorvane
