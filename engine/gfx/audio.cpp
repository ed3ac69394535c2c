/*
 * Mixes playing sounds into interleaved float frames and lets an SDL2 device pull that mix. Each
 * accepted sound becomes a source with its own id and a fractional read position; a mix call
 * advances the sources, sums them and drops one-shots that have ended. One mutex guards the source
 * list and the master gain, because the device callback mixes on SDL's audio thread while other
 * threads start, change or stop sounds. The output object builds its mixer before opening the
 * device and closes the device before the mixer is destroyed.
 */
#include "engine/gfx/audio.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/gfx/window.hpp"

namespace engine {

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

PlaybackSettings sanitised(PlaybackSettings s) {
  // A NaN or infinite volume becomes silence, while such a speed falls back to the normal rate. A
  // speed of 0 is allowed: the position then stands still and the source stays in the list until
  // it is stopped or sped up.
  s.volume = std::max(0.0f, finite_or(s.volume, 0.0f));
  s.speed = std::max(0.0f, finite_or(s.speed, 1.0f));
  return s;
}

// One sample of channel `c` at fractional frame `pos`, linearly interpolated.
// A loop interpolates across its wrap; a one-shot holds its last frame.
float sample_at(const AudioBuffer& b, std::size_t frames, double pos, int c, bool loop) {
  auto i = static_cast<std::size_t>(pos);
  if (i >= frames) i = frames - 1;
  std::size_t j = i + 1;
  // With 4 frames and position 3.5, a loop blends frame 3 and frame 0 half and half, while a
  // one-shot blends frame 3 with itself.
  if (j >= frames) j = loop ? 0 : i;
  auto ch = static_cast<std::size_t>(b.channels);
  float a = b.samples[i * ch + static_cast<std::size_t>(c)];
  float z = b.samples[j * ch + static_cast<std::size_t>(c)];
  // The fraction past frame i is the weight of the next frame: position 2.25 gives 0.75 of frame 2
  // plus 0.25 of frame 3.
  auto t = static_cast<float>(pos - static_cast<double>(i));
  return a + (z - a) * t;
}

}  // namespace

AudioBuffer audio_buffer_mono(std::vector<float> samples, int sample_rate) {
  AudioBuffer b;
  b.samples = std::move(samples);
  b.channels = 1;
  b.sample_rate = sample_rate;
  return b;
}

Mixer::Mixer(int output_rate, int output_channels)
    : rate_(std::max(1, output_rate)), channels_(std::max(1, output_channels)) {}

// The caller must already hold mutex_. The pointer is valid only until sources_ changes, so it
// must not be kept after the lock is released.
Mixer::Source* Mixer::find(SoundHandle h) {
  for (auto& s : sources_)
    if (s.id == h.id) return &s;
  return nullptr;
}

SoundHandle Mixer::play(std::shared_ptr<const AudioBuffer> buffer, PlaybackSettings settings) {
  std::lock_guard lock(mutex_);
  // The id is used up even when the buffer is rejected below, so the returned handle matches no
  // source. Ids start at 1, which leaves the default handle's 0 unmatched.
  SoundHandle h{next_id_++};
  if (!buffer || buffer->channels <= 0 || buffer->sample_rate <= 0 || buffer->frames() == 0) return h;
  sources_.push_back(Source{h.id, std::move(buffer), sanitised(settings), 0.0});
  return h;
}

void Mixer::set_volume(SoundHandle h, float volume) {
  std::lock_guard lock(mutex_);
  if (auto* s = find(h)) s->settings.volume = std::max(0.0f, finite_or(volume, 0.0f));
}

void Mixer::set_speed(SoundHandle h, float speed) {
  std::lock_guard lock(mutex_);
  if (auto* s = find(h)) s->settings.speed = std::max(0.0f, finite_or(speed, 1.0f));
}

void Mixer::stop(SoundHandle h) {
  std::lock_guard lock(mutex_);
  std::erase_if(sources_, [&](const Source& s) { return s.id == h.id; });
}

void Mixer::stop_all() {
  std::lock_guard lock(mutex_);
  sources_.clear();
}

bool Mixer::is_playing(SoundHandle h) const {
  std::lock_guard lock(mutex_);
  return std::any_of(sources_.begin(), sources_.end(), [&](const Source& s) { return s.id == h.id; });
}

std::size_t Mixer::playing_count() const {
  std::lock_guard lock(mutex_);
  return sources_.size();
}

void Mixer::set_master_volume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = std::max(0.0f, finite_or(volume, 0.0f));
}

void Mixer::mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  std::lock_guard lock(mutex_);
  const auto oc = static_cast<std::size_t>(channels_);
  // Whole frames only: leftover samples at the end of the span stay at zero.
  const std::size_t out_frames = out.size() / oc;
  for (auto& src : sources_) {
    const AudioBuffer& b = *src.buffer;
    const std::size_t frames = b.frames();
    const bool loop = src.settings.mode == PlaybackMode::Loop;
    // Source frames to advance per output frame, which also converts the rate: 44100 Hz at speed 1
    // into 48000 Hz gives 0.91875, and speed 2 gives 1.8375.
    const double step = static_cast<double>(src.settings.speed) * b.sample_rate / rate_;
    const float gain = src.settings.volume * master_;
    const double length = static_cast<double>(frames);
    for (std::size_t f = 0; f < out_frames; ++f) {
      if (src.position >= length) {
        if (!loop) break;
        // Keeping the overshoot avoids a timing jump at the wrap: position 100.4 in a 100-frame
        // loop becomes 0.4. It also covers a step longer than the loop. The length is not zero
        // because play rejects empty buffers.
        src.position = std::fmod(src.position, length);
      }
      float* frame = out.data() + f * oc;
      if (b.channels == 1) {
        float v = sample_at(b, frames, src.position, 0, loop) * gain;
        for (std::size_t c = 0; c < oc; ++c) frame[c] += v;
      } else if (oc == 1) {
        float sum = 0.0f;
        for (int c = 0; c < b.channels; ++c) sum += sample_at(b, frames, src.position, c, loop);
        // Mono output takes the average of the channels, so 0.8 and 0.2 give 0.5 before the gain.
        frame[0] += sum / static_cast<float>(b.channels) * gain;
      } else {
        for (std::size_t c = 0; c < oc; ++c) {
          // Surplus output channels repeat the last source channel, and surplus source channels
          // are not heard: stereo into four outputs reads channels 0, 1, 1, 1.
          int sc = std::min(static_cast<int>(c), b.channels - 1);
          frame[c] += sample_at(b, frames, src.position, sc, loop) * gain;
        }
      }
      src.position += step;
    }
  }
  // This tests the position after its last step, so a one-shot that ends exactly with this block
  // is gone at once rather than on the next call.
  std::erase_if(sources_, [](const Source& s) {
    return s.settings.mode == PlaybackMode::Once && s.position >= static_cast<double>(s.buffer->frames());
  });
  // Clamping waits until the sum is complete; doing it per source would make the result depend on
  // their order.
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

// ---- device ----

namespace {

void fill_from_mixer(void* user, Uint8* stream, int len) {
  auto* mixer = static_cast<Mixer*>(user);
  // SDL gives the length in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
  mixer->mix(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::unique_ptr<AudioOutput> out(new AudioOutput(48000, 2));
    out->error_ = "audio indisponible : aucun pilote de son n'est utilisable" + sdl_words();
    return out;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = fill_from_mixer;
  // The mixer must exist at its final address before the device calls it;
  // the rate the device actually takes is only known after opening, so the
  // device asks for exactly this format.
  std::unique_ptr<AudioOutput> out(new AudioOutput(want.freq, want.channels));
  // Set before the device is opened, so that the destructor still shuts the subsystem down when
  // opening fails.
  out->subsystem_ = true;
  want.userdata = &out->mixer_;
  SDL_AudioSpec have{};
  // With 0 for the allowed changes, SDL converts to the hardware's format itself, so the callback
  // keeps getting the float format and rate the mixer was built for.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    out->error_ = "aucun périphérique audio : aucune sortie de son ne s'ouvre" + sdl_words();
    return out;
  }
  out->device_ = dev;
  // SDL opens devices paused; the callback starts pulling from here on.
  SDL_PauseAudioDevice(dev, 0);
  return out;
}

std::unique_ptr<AudioOutput> AudioOutput::silent(int rate, int channels) {
  return std::unique_ptr<AudioOutput>(new AudioOutput(rate, channels));
}

AudioOutput::~AudioOutput() {
  // Closing ends the callbacks while mixer_ still exists, since members are destroyed after this
  // body.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace engine
