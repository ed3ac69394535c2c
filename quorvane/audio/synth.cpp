/*
 * Computes short mono recordings from formulas and packs them as WAV bytes. A table gives each key
 * a recipe, a length and a seed, and nothing else feeds the result, so a key yields the same
 * samples on each call. The recipes combine decaying sine tones with noise, usually passed through
 * a one-pole filter whose state lives across the sample loop. Samples may go beyond the -1 to 1
 * range until the encoder clamps them.
 */
#include "quorvane/audio/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/saturating_cast.hpp"

namespace quorvane::audio {
namespace {

constexpr std::uint32_t base_seed = 0x12345678u;
constexpr float two_pi = 6.2831855f;

// Lengths are in samples. Entries with equal length, seed and recipe give identical recordings, as
// the first three strikes do; at playback only key_base_gain and the requested speed and volume
// tell them apart.
constexpr std::array<SynthKey, 13> keys{{
    {"strike/driver", 11025, base_seed, SynthRecipe::Strike},
    {"strike/iron", 11025, base_seed, SynthRecipe::Strike},
    {"strike/wedge", 11025, base_seed, SynthRecipe::Strike},
    {"strike/putt", 6615, base_seed, SynthRecipe::Putt},
    {"land/fairway", 7938, base_seed, SynthRecipe::Thud},
    {"land/water", 30870, base_seed, SynthRecipe::Splash},
    {"ball/cup", 22050, base_seed, SynthRecipe::Cup},
    {"ui/ready", 26460, base_seed, SynthRecipe::Chime},
    {"foot/grass", 7056, 0x51e90001u, SynthRecipe::Grass},
    {"foot/rough", 7056, 0x51e90001u, SynthRecipe::Grass},
    {"foot/sand", 11025, 0x51e90003u, SynthRecipe::Sand},
    {"foot/path", 5292, 0x51e90002u, SynthRecipe::Path},
    {"cart/motor", 44100, 0x51e90004u, SynthRecipe::Engine},
}};

// 32-bit xorshift noise in (-1, 1].
struct Noise {
  // Must start nonzero: a zero state stays zero and every output would be -1.
  std::uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) * 0x1p-32f * 2.0f - 1.0f;
  }
};

// exp(-a t)
float e(float a, float t) { return std::exp(-a * t); }
// sin(2 pi f t), the angular factor in single precision.
float tone(float f, float t) { return std::sin(two_pi * f * t); }

struct Click {
  float at;
  float weight;
};
// Start times in seconds, with gaps shrinking from 0.07 to 0.035 and each click weaker than the
// one before.
constexpr std::array<Click, 5> cup_clicks{{
    {0.0f, 1.0f},
    {0.07f, 1.0f / 1.6f},
    {0.12f, 1.0f / 2.2f},
    {0.165f, 1.0f / 2.8f},
    {0.2f, 1.0f / 3.4f},
}};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const SynthKey> synth_keys() { return keys; }

// One pass over the samples, with t in seconds. The noise state and y carry over from one sample
// to the next, so samples cannot be computed separately or out of order.
std::vector<float> synthesize(SynthRecipe recipe, std::uint32_t samples, std::uint32_t seed) {
  std::vector<float> out(samples);
  Noise noise{seed};
  float y = 0.0f;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(synth_sample_rate);
    float x = 0.0f;
    switch (recipe) {
      case SynthRecipe::Strike: {
        const float n = noise.next();
        // One-pole low-pass: y moves 35 % of the way to its input, so an input of 1 at the first
        // sample gives 0.35. A smaller factor gives a duller sound, as with the 0.06 of Thud. Here
        // the decay is applied before the filter.
        y += 0.35f * (n * e(90.0f, t) - y);
        x = 0.8f * (0.35f * e(45.0f, t) * tone(2300.0f, t) + 1.6f * y + 0.5f * e(30.0f, t) * tone(180.0f, t));
        break;
      }
      case SynthRecipe::Putt: {
        const float n = noise.next();
        x = 0.6f * (0.5f * e(70.0f, t) * tone(900.0f, t) + 0.4f * e(300.0f, t) * n);
        break;
      }
      case SynthRecipe::Thud: {
        const float n = noise.next();
        y += 0.06f * (n * e(35.0f, t) - y);
        x = 0.25f * e(25.0f, t) * tone(95.0f, t) + 3.5f * y;
        break;
      }
      case SynthRecipe::Splash: {
        const float n = noise.next();
        y += 0.25f * (n - y);
        // Subtracting the low-passed y leaves the high part of the noise, a hiss. The ramp starts
        // from silence and reaches full level after 1/30 s, which avoids a click at the start.
        x = 0.8f * e(5.5f, t) * std::min(30.0f * t, 1.0f) * (n - y);
        break;
      }
      case SynthRecipe::Cup: {
        float sum = 0.0f;
        for (const Click& c : cup_clicks) {
          // Clicks that have not begun are skipped before the noise draw, so a sample uses one to
          // five draws. Changing a start time therefore alters the noise of everything after it.
          if (!(t >= c.at)) continue;
          // Time is counted from the click's own start, so each one begins at full envelope and
          // zero phase.
          const float tau = t - c.at;
          const float n = noise.next();
          sum += c.weight * (std::exp(-60.0f * tau) * (0.6f * tone(3100.0f, tau) + 0.4f * tone(1750.0f, tau)) +
                             0.2f * std::exp(-400.0f * tau) * n);
        }
        x = 0.5f * sum;
        break;
      }
      case SynthRecipe::Chime: {
        float v = e(6.0f, t) * tone(880.0f, t);
        // The second note joins while the first still rings at exp(-0.72), about 0.49. Its sine
        // starts at zero, so there is no jump.
        if (t >= 0.12f) {
          const float tau = t - 0.12f;
          v += std::exp(-6.0f * tau) * tone(1318.5f, tau);
        }
        x = 0.25f * v;
        break;
      }
      case SynthRecipe::Grass: {
        const float n = noise.next();
        y += 0.12f * (n - y);
        // The decay follows the filter here, so it shapes y directly; the ramp is full after 5 ms.
        x = 2.2f * y * e(28.0f, t) * std::min(200.0f * t, 1.0f);
        break;
      }
      case SynthRecipe::Sand: {
        const float n = noise.next();
        y += 0.5f * (n - y);
        x = 0.9f * e(14.0f, t) * std::min(40.0f * t, 1.0f) * (n - y);
        break;
      }
      case SynthRecipe::Path: {
        const float n = noise.next();
        y += 0.35f * (n - y);
        x = 0.8f * (1.4f * e(55.0f, t) * y + 0.5f * e(60.0f, t) * tone(140.0f, t));
        break;
      }
      case SynthRecipe::Engine: {
        const float n = noise.next();
        y += 0.08f * (n - y);
        // The only recipe without an envelope, so its level holds to the last sample. The weights
        // add up to at most 0.5 x (1.04 + 0.5) = 0.77, which stays clear of the clamp.
        x = 0.5f * (0.35f * tone(90.0f, t) + 0.45f * tone(400.0f, t) + 0.18f * tone(1200.0f, t) +
                    0.06f * tone(2000.0f, t) + 0.5f * y);
        break;
      }
    }
    out[i] = x;
  }
  return out;
}

std::optional<std::vector<float>> synthesize_key(std::string_view key) {
  for (const SynthKey& k : keys) {
    if (k.key == key) return synthesize(k.recipe, k.samples, k.seed);
  }
  return std::nullopt;
}

// Writes a 44-byte header and then the samples. The shifts put the low byte first whatever the
// host's byte order. For 11025 samples the data takes 22050 bytes and the whole result 22094.
std::vector<std::uint8_t> encode_wav_mono16(std::span<const float> samples) {
  std::vector<std::uint8_t> out;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.reserve(44 + data_bytes);
  auto text = [&](const char* s) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(s[b]));
  };
  auto u32 = [&](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  text("RIFF");
  // The RIFF size leaves out the first 8 bytes, hence 36 rather than 44.
  u32(36 + data_bytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  // Format 1 is plain PCM, followed by one channel; the byte rate and block size below follow from
  // two bytes per sample.
  u16(1);
  u16(1);
  u32(synth_sample_rate);
  u32(synth_sample_rate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(data_bytes);
  for (const float x : samples) {
    // Full scale maps to 32000, a little under the 16-bit limit. The unsigned cast keeps the two's
    // complement bits: -1 becomes -32000, stored as 0x8300.
    const float c = std::clamp(x, -1.0f, 1.0f) * 32000.0f;
    u16(static_cast<std::uint16_t>(common::saturating_cast<std::int16_t>(c)));
  }
  return out;
}

}  // namespace quorvane::audio
