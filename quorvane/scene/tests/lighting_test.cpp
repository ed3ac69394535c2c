/*
 * Checks how optional text becomes the scene's lighting and look, and which value stands in when
 * the text is absent or unusable. Most tests hand strings straight to the parsers and need no
 * set-up. The environment test goes through default_lighting and look_preset_from_env instead: it
 * sets process-wide variables, then unsets them, since the same two functions must give the
 * defaults again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "quorvane/scene/lighting.hpp"

namespace quorvane::scene::sky {
namespace {

TEST(SceneLighting, Defaults) {
  const Lighting l = lighting_from(std::nullopt, std::nullopt);
  EXPECT_EQ(l.hour, 14.0f);
  EXPECT_EQ(l.day_of_year, 245u);
  EXPECT_EQ(l.latitude_deg, 46.0f);
  EXPECT_EQ(l.sun_lux, 32000.0f);
  EXPECT_EQ(l.exposure_ev, 12.5f);
  EXPECT_EQ(l.haze, 0.35f);
  EXPECT_EQ(l.clouds, 0.35f);
  EXPECT_TRUE(l.shadows);
}

TEST(SceneLighting, HourAndShadowSwitches) {
  // A decimal comma makes the whole text unusable; it is not cut down to 7.
  EXPECT_EQ(lighting_from("7,5", std::nullopt).hour, 14.0f);
  EXPECT_EQ(lighting_from("7.5", std::nullopt).hour, 7.5f);
  EXPECT_EQ(lighting_from(" 7", std::nullopt).hour, 14.0f);
  EXPECT_EQ(lighting_from("1e1", std::nullopt).hour, 10.0f);
  EXPECT_EQ(lighting_from("0", std::nullopt).hour, 0.0f);
  EXPECT_EQ(lighting_from("24", std::nullopt).hour, 24.0f);
  // Hours that would black the picture out fall back to the default hour,
  // with a warning that names the value.
  for (const char* bad : {"-3", "24.5", "inf", "-inf", "nan", "1e39"}) {
    // 1e39 lies beyond the largest float, about 3.4e38, so it is refused like the infinities.
    EXPECT_EQ(lighting_from(bad, std::nullopt).hour, 14.0f) << bad;
    const auto hour = hour_of(bad);
    ASSERT_FALSE(hour.has_value()) << bad;
    EXPECT_EQ(hour.error(), std::string("QUORVANE_HOUR = « ") + bad +
                                " » inutilisable (une heure de 0 à 24 est attendue) : heure par défaut 14.0");
  }
  // The byte 0xff never occurs in UTF-8 and spoils the whole value: the 7 before it is not kept.
  EXPECT_EQ(lighting_from(std::string("7\xff"), std::nullopt).hour, 14.0f);
  EXPECT_FALSE(lighting_from(std::nullopt, "nodetail,noshadow").shadows);
  // The switch is matched anywhere in the text, even inside a longer word.
  EXPECT_FALSE(lighting_from(std::nullopt, "xnoshadowx").shadows);
  EXPECT_TRUE(lighting_from(std::nullopt, "nodetail").shadows);
  // Days are held within 1 to 366, so 0 becomes 1 and 400 becomes 366.
  EXPECT_EQ(effective_day(0), 1u);
  EXPECT_EQ(effective_day(400), 366u);
  EXPECT_EQ(effective_day(245), 245u);
}

TEST(SceneLighting, EnvironmentIsReadAtEachCall) {
  ::setenv("QUORVANE_HOUR", "9.25", 1);
  ::setenv("QUORVANE_LOOK", "ev=2", 1);
  EXPECT_EQ(default_lighting().hour, 9.25f);
  EXPECT_EQ(look_preset_from_env().ev, 2.0f);
  ::unsetenv("QUORVANE_HOUR");
  ::unsetenv("QUORVANE_LOOK");
  EXPECT_EQ(default_lighting().hour, 14.0f);
  EXPECT_EQ(look_preset_from_env().ev, 0.0f);
}

TEST(SceneLighting, LookPresetParsing) {
  const LookPreset d = look_from(std::nullopt);
  EXPECT_EQ(d.sat, 1.15f);
  EXPECT_EQ(d.refl, 0.08f);
  EXPECT_EQ(d.tm, ToneMapping::TonyMcMapface);

  const LookPreset a = look_from("tm=aces;ev=-1");
  EXPECT_EQ(a.tm, ToneMapping::AcesFitted);
  EXPECT_EQ(a.ev, -1.0f);
  // Words are matched by case, and an unknown one gives AgX, not the preset's default
  // TonyMcMapface.
  EXPECT_EQ(look_from("tm=ACES").tm, ToneMapping::AgX);
  EXPECT_EQ(look_from("sat = 1.3").sat, 1.15f);  // value keeps its leading blank
  EXPECT_EQ(look_from(" sat=1.3").sat, 1.3f);     // the key is trimmed
  const LookPreset b = look_from("bloom=0.2,glow=0");
  EXPECT_EQ(b.bloom, 0.2f);
  EXPECT_EQ(b.glow, 0.0f);
  // The comma splits entries as the semicolon does: this reads as sat=1, then a lone 2 without an
  // equals sign, which is dropped.
  EXPECT_EQ(look_from("sat=1,2").sat, 1.0f);
  EXPECT_EQ(look_from("sat=2;sat=3").sat, 3.0f);
  EXPECT_EQ(look_from("sat=abc;con=2;bogus=1;noequals").sat, 1.15f);
  EXPECT_EQ(look_from("con=2").con, 2.0f);
  EXPECT_EQ(look_from(std::string("ev=1\xff")).ev, 0.0f);

  const std::pair<const char*, ToneMapping> words[] = {
      {"aces", ToneMapping::AcesFitted},
      {"tony", ToneMapping::TonyMcMapface},
      {"boring", ToneMapping::SomewhatBoringDisplayTransform},
      {"blender", ToneMapping::BlenderFilmic},
      {"khronos", ToneMapping::KhronosPbrNeutral},
      {"", ToneMapping::AgX},
  };
  for (const auto& [word, tm] : words) EXPECT_EQ(tone_mapping_of(word), tm) << word;
}

}  // namespace
}  // namespace quorvane::scene::sky
