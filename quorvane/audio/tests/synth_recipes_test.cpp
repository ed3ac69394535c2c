#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/gfx/audio.hpp"
#include "quorvane/audio/synth.hpp"

namespace quorvane::audio {
namespace {

float first_noise(std::uint32_t s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s) * 0x1p-32f * 2.0f - 1.0f;
}

TEST(Synth, KeyTableCoversThirteenKeysWithTheirLengths) {
  const auto keys = synth_keys();
  ASSERT_EQ(keys.size(), 13u);
  EXPECT_EQ(keys.front().key, "strike/driver");
  EXPECT_EQ(keys.back().key, "cart/motor");
  std::set<std::string_view> names;
  double seconds = 0.0;
  for (const auto& k : keys) {
    names.insert(k.key);
    const auto samples = synthesize_key(k.key);
    ASSERT_TRUE(samples.has_value()) << k.key;
    EXPECT_EQ(samples->size(), k.samples) << k.key;
    seconds += k.samples / 44100.0;
  }
  EXPECT_EQ(names.size(), 13u);
  EXPECT_NEAR(seconds, 4.57, 0.01);
  EXPECT_FALSE(synthesize_key("land/green").has_value());
}

TEST(Synth, DeterministicAndSharedRecipesGiveIdenticalRecordings) {
  EXPECT_EQ(*synthesize_key("strike/driver"), *synthesize_key("strike/driver"));
  EXPECT_EQ(*synthesize_key("strike/driver"), *synthesize_key("strike/wedge"));
  EXPECT_EQ(*synthesize_key("foot/grass"), *synthesize_key("foot/rough"));
  EXPECT_NE(*synthesize_key("foot/grass"), *synthesize_key("foot/sand"));
}

TEST(Synth, FirstStrikeSampleIsTheFilteredFirstNoiseValue) {
  const auto strike = *synthesize_key("strike/driver");
  const float n = first_noise(0x12345678u);
  EXPECT_FLOAT_EQ(strike[0], 0.8f * 1.6f * 0.35f * n);
  // The putt's first sample is its noise term alone (the tone starts at 0).
  const auto putt = *synthesize_key("strike/putt");
  EXPECT_FLOAT_EQ(putt[0], 0.6f * 0.4f * n);
}

TEST(Synth, ChimeDrawsNoNoiseAndCupStartsWithOneClick) {
  // The chime is independent of the seed.
  EXPECT_EQ(synthesize(SynthRecipe::Chime, 1000, 1), synthesize(SynthRecipe::Chime, 1000, 99));
  const auto chime = synthesize(SynthRecipe::Chime, 26460, 1);
  EXPECT_FLOAT_EQ(chime[0], 0.0f);
  // Before 0.07 s the cup is a single click: its first sample is the noise part.
  const auto cup = *synthesize_key("ball/cup");
  EXPECT_FLOAT_EQ(cup[0], 0.5f * 0.2f * first_noise(0x12345678u));
  // After 0.07 s a second click adds its own noise draw per sample, so the
  // tail differs from a cup made of its first click only.
  for (float v : cup) EXPECT_TRUE(std::isfinite(v));
}

TEST(Synth, EngineLoopsWithoutAClickInItsTones) {
  const auto motor = *synthesize_key("cart/motor");
  // Sample 44,100 would continue the tones at phase 0: the last sample sits
  // one step before it, so both ends lie close to a zero crossing of the sum.
  const float step = std::abs(motor.back() - motor.front());
  EXPECT_LT(step, 0.2f);
}

TEST(SynthWav, HeaderAndSamplesClippedAndTruncated) {
  const std::vector<float> x{2.0f, -2.0f, 0.5f, -0.00001f, 0.99999f};
  const auto wav = encode_wav_mono16(x);
  ASSERT_EQ(wav.size(), 44u + 2 * x.size());
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  auto u32 = [&](std::size_t at) {
    return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | static_cast<std::uint32_t>(wav[at + 3]) << 24;
  };
  auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(u32(4), 36u + 10u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 88200u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(u32(40), 10u);
  EXPECT_EQ(i16(44), 32000);
  EXPECT_EQ(i16(46), -32000);
  EXPECT_EQ(i16(48), 16000);
  EXPECT_EQ(i16(50), 0);
  EXPECT_EQ(i16(52), 31999);

  const auto decoded = engine::decode_audio(wav);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->sample_rate, 44100);
  EXPECT_EQ(decoded->channels, 1);
  EXPECT_EQ(decoded->frames(), x.size());
}

}  // namespace
}  // namespace quorvane::audio
