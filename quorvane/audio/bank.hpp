// The sound bank: every sound key ("category/name") with its recordings,
// filled at start-up from the sound files of the audio asset folder and,
// for keys without files, from synthesised recordings. Also the audio's one
// random generator and the one-shot request message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/audio.hpp"
#include "quorvane/play/announce.hpp"

namespace quorvane::audio {

// One whole encoded sound file (Ogg Vorbis or WAV), decoded on first play.
class AudioSource {
 public:
  explicit AudioSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The decoded samples; null when the bytes do not decode (nothing plays).
  std::shared_ptr<const engine::AudioBuffer> decoded() const;

 private:
  std::vector<std::uint8_t> bytes_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<const engine::AudioBuffer> decoded_;
};

using SourceHandle = std::shared_ptr<const AudioSource>;

struct SoundVariant {
  std::string name;  // "strike/driver_2", or "synth:" + key
  SourceHandle source;
};

struct SoundBank {
  std::map<std::string, std::vector<SoundVariant>, std::less<>> variants;
  std::map<std::string, std::size_t, std::less<>> last_played;

  // The key's variants; none when absent or empty.
  const std::vector<SoundVariant>* find(std::string_view key) const;
};

// The audio's random generator: xorshift64 (13, 7, 17), 24-bit uniform draws.
struct AudioRng {
  std::uint64_t state = 1;

  // Seeded from the clock: nanoseconds since the epoch with the lowest bit
  // set; 1 when the clock reads before the epoch.
  static AudioRng from_clock();
  // One draw in [0, 1), single precision.
  float next();
  // One draw in [a, b), single precision.
  float range(float a, float b) { return a + (b - a) * next(); }
};

// Set while a commentary line plays; the ambience ducks under it.
struct VoiceActive {
  bool active = false;
};

// "strike/driver", "strike/iron", "strike/wedge", "strike/putt" by club
// class (a class beyond 3 counts as 3).
std::string_view strike_key(std::uint8_t club_class);
// "land/fairway" ... "land/water" by SoundSurface (beyond 6 counts as 6).
std::string_view land_key(std::uint8_t surface);

// The per-key base gain: exact key, then category, then 1.
float key_base_gain(std::string_view key);

// The key tried when `key` has no variant; none at the end of a chain.
std::optional<std::string_view> fallback_key(std::string_view key);

// QUORVANE_AUDIO_LOG set to a non-empty value other than "0"; read once.
bool audio_log_enabled();
bool audio_log_value_enabled(const char* value);
// Writes the line to the standard error stream when the audio log is on.
void audio_log(std::string_view line);

// The key's name part of a file stem: the stem up to its last underscore
// when that underscore is neither first nor last and only digits follow it;
// else the whole stem.
std::string stem_base_name(std::string_view stem);

struct BankLoad {
  SoundBank bank;
  std::vector<std::string> log;  // the "[son] ..." lines, for the audio log
};

// Fills a bank from `root`/audio/<category>/<files> (none: synthesis only)
// and synthesises the keys that no file provides.
BankLoad load_sound_bank(const std::optional<std::filesystem::path>& root);

// Picks one variant of the key (never the last one again when there are
// several) and remembers it; none, without a draw, when the key is absent.
std::optional<SoundVariant> pick_variant(SoundBank& bank, std::string_view key, AudioRng& rng);

// True when "ball/roll" exists.
bool has_roll_sound(const SoundBank& bank);

}  // namespace quorvane::audio
