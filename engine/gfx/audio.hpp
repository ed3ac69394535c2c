#pragma once
// Sound output: decoded sample buffers, a mixer of one-shot and looping
// sources (volume and playback rate each, changeable while playing), and an
// SDL2 output device that pulls from the mixer. Without a sound device the
// mixer still runs and every call stays valid; nothing is heard.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Decoded samples, f32 in [-1, 1], frames interleaved by channel.
struct AudioBuffer {
  std::vector<float> samples;
  int channels = 1;
  int sample_rate = 44100;

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// WAV: PCM 8/16/24/32-bit integer or 32/64-bit float, any channel count.
std::expected<AudioBuffer, std::string> decode_wav(std::span<const std::uint8_t> bytes);
// Ogg Vorbis.
std::expected<AudioBuffer, std::string> decode_ogg(std::span<const std::uint8_t> bytes);
// Either of the two, told apart by the file's leading bytes.
std::expected<AudioBuffer, std::string> decode_audio(std::span<const std::uint8_t> bytes);
// A buffer made in code (synthesis): mono samples at the given rate.
AudioBuffer audio_buffer_mono(std::vector<float> samples, int sample_rate);

enum class PlaybackMode : std::uint8_t {
  Once,  // plays to the end, then the source is removed
  Loop,  // wraps around until stopped
};

struct PlaybackSettings {
  PlaybackMode mode = PlaybackMode::Once;
  float volume = 1.0f;  // linear gain
  float speed = 1.0f;   // playback rate: 2 = an octave up and twice as fast
};

// A playing source. Stays harmless after the source ended or was stopped.
struct SoundHandle {
  std::uint64_t id = 0;
  friend bool operator==(SoundHandle, SoundHandle) = default;
};

// Mixes the playing sources into interleaved f32 frames at the output rate.
// Thread-safe: the device's thread calls `mix` while the game plays and stops.
class Mixer {
 public:
  explicit Mixer(int output_rate = 48000, int output_channels = 2);

  int output_rate() const { return rate_; }
  int output_channels() const { return channels_; }

  // An empty buffer or a non-positive rate gives a handle that is not playing.
  SoundHandle play(std::shared_ptr<const AudioBuffer> buffer, PlaybackSettings settings);
  void set_volume(SoundHandle h, float volume);
  void set_speed(SoundHandle h, float speed);
  void stop(SoundHandle h);
  void stop_all();
  bool is_playing(SoundHandle h) const;
  std::size_t playing_count() const;
  void set_master_volume(float volume);

  // Overwrites `out` (frames × output channels) with the mix, clamped to
  // [-1, 1], advancing every source; one-shots that reach their end go.
  void mix(std::span<float> out);

 private:
  struct Source {
    std::uint64_t id;
    std::shared_ptr<const AudioBuffer> buffer;
    PlaybackSettings settings;
    double position = 0.0;  // in source frames
  };
  Source* find(SoundHandle h);

  int rate_;
  int channels_;
  float master_ = 1.0f;
  std::uint64_t next_id_ = 1;
  std::vector<Source> sources_;
  mutable std::mutex mutex_;
};

// The SDL2 output device and its mixer.
class AudioOutput {
 public:
  // Never fails: without a device the mixer runs silently and `error` says why.
  static std::unique_ptr<AudioOutput> open();
  // No device at all: the mixer is only pulled by whoever calls `mix`.
  static std::unique_ptr<AudioOutput> silent(int rate = 48000, int channels = 2);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool has_device() const { return device_ != 0; }
  const std::string& error() const { return error_; }
  Mixer& mixer() { return mixer_; }

 private:
  AudioOutput(int rate, int channels) : mixer_(rate, channels) {}
  Mixer mixer_;
  std::uint32_t device_ = 0;
  bool subsystem_ = false;
  std::string error_;
};

}  // namespace engine
