// Procedural sounds for the keys that no sound file provides: mono samples
// at 44,100 Hz, made in single precision from a per-key seed, so that the
// same key always gives the same recording.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvane::audio {

inline constexpr int synth_sample_rate = 44100;

enum class SynthRecipe : std::uint8_t { Strike, Putt, Thud, Splash, Cup, Chime, Grass, Sand, Path, Engine };

struct SynthKey {
  std::string_view key;
  std::uint32_t samples = 0;
  std::uint32_t seed = 0;
  SynthRecipe recipe = SynthRecipe::Strike;
};

// The 13 keys that can be synthesised, in the order the bank fills them.
std::span<const SynthKey> synth_keys();

// Samples of one recipe (values may exceed ±1: the WAV encoding clips).
std::vector<float> synthesize(SynthRecipe recipe, std::uint32_t samples, std::uint32_t seed);

// The recording of a synthesisable key; none for any other key.
std::optional<std::vector<float>> synthesize_key(std::string_view key);

// A mono 16-bit PCM WAV file at 44,100 Hz holding the samples, each
// clamp(x, -1, 1) * 32000 truncated toward zero.
std::vector<std::uint8_t> encode_wav_mono16(std::span<const float> samples);

}  // namespace quorvane::audio
