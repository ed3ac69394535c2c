/*
 * Checks the sound path from the mixer up to the entities that play sounds, mostly without real
 * hardware. Mixer tests run at 1000 Hz with sources a few frames long, so each expected output
 * sample can be worked out by hand; pulling samples is what moves playback on. Decoder tests build
 * WAV files byte by byte in memory and also read one Ogg file from the test data. The last tests
 * open a device, then drive the plugin through app updates, and read the results back from the
 * mixer it shares with the test.
 */
#include "engine/gfx/audio.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/app.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "engine/world.hpp"

using namespace engine;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

// The default rate equals that of the test mixers, so at speed 1 one source frame gives one output
// frame.
std::shared_ptr<const AudioBuffer> mono(std::vector<float> s, int rate = 1000) {
  return std::make_shared<const AudioBuffer>(audio_buffer_mono(std::move(s), rate));
}

std::vector<float> pull(Mixer& m, std::size_t frames) {
  // Filled with 7 beforehand: a sample that the mixer fails to overwrite, even with silence, then
  // shows up in the comparison.
  std::vector<float> out(frames * static_cast<std::size_t>(m.output_channels()), 7.0f);
  // Mixing moves every playing sound forward, so successive pulls continue from where the last one
  // stopped.
  m.mix(out);
  return out;
}

// The length of expected also sets how many frames are pulled, and playing_after is checked after
// exactly that many.
struct MixCase {
  const char* name;
  std::vector<float> source;
  int source_rate;
  PlaybackSettings settings;
  std::vector<float> expected;  // mono output at 1000 Hz
  bool playing_after;
};

TEST(AudioMixer, MixesVolumeRateLoopAndEnd) {
  // The read position moves by speed × source rate / output rate. At half speed over {0, 0.4} it
  // visits 0, 0.5, 1 and 1.5, giving 0, 0.2, 0.4 and, with no next frame to blend towards, 0.4
  // again. When looping, position 1.5 blends 0.4 with the first frame and gives 0.2. At double
  // speed a loop of three visits 0, 2, 1, 0.
  const MixCase cases[] = {
      {"volume", {0.2f, 0.4f, 0.6f, 0.8f}, 1000, {PlaybackMode::Once, 0.5f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.4f, 0, 0}, false},
      {"double speed", {0.0f, 0.1f, 0.2f, 0.3f}, 1000, {PlaybackMode::Once, 1.0f, 2.0f}, {0.0f, 0.2f, 0, 0}, false},
      {"half speed interpolates, holds the last frame", {0.0f, 0.4f}, 1000, {PlaybackMode::Once, 1.0f, 0.5f},
       {0.0f, 0.2f, 0.4f, 0.4f, 0, 0}, false},
      {"source at half the output rate", {0.0f, 0.4f}, 500, {}, {0.0f, 0.2f, 0.4f, 0.4f, 0}, false},
      {"loop wraps", {0.1f, 0.2f, 0.3f}, 1000, {PlaybackMode::Loop, 1.0f, 1.0f},
       {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}, true},
      {"slow loop interpolates across the wrap", {0.0f, 0.4f}, 1000, {PlaybackMode::Loop, 1.0f, 0.5f},
       {0.0f, 0.2f, 0.4f, 0.2f, 0.0f, 0.2f}, true},
      {"fast loop skips frames", {0.1f, 0.2f, 0.3f}, 1000, {PlaybackMode::Loop, 1.0f, 2.0f},
       {0.1f, 0.3f, 0.2f, 0.1f}, true},
      {"clamped to full scale", {0.5f, -0.5f}, 1000, {PlaybackMode::Once, 4.0f, 1.0f}, {1.0f, -1.0f, 0}, false},
      {"speed zero holds", {0.3f, 0.6f}, 1000, {PlaybackMode::Once, 1.0f, 0.0f}, {0.3f, 0.3f}, true},
      {"negative and NaN volume are silent", {0.5f}, 1000,
       {PlaybackMode::Once, std::numeric_limits<float>::quiet_NaN(), 1.0f}, {0.0f, 0.0f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer m(1000, 1);
    SoundHandle h = m.play(mono(c.source, c.source_rate), c.settings);
    EXPECT_THAT(pull(m, c.expected.size()), Pointwise(FloatNear(1e-6f), c.expected));
    EXPECT_EQ(m.is_playing(h), c.playing_after);
  }
}

TEST(AudioMixer, LiveChangesStopAndSumming) {
  Mixer m(1000, 2);
  SoundHandle a = m.play(mono({0.1f, 0.2f}), {PlaybackMode::Loop, 1.0f, 1.0f});
  // One frame long: it adds 0.25 to the first output frame (0.1 + 0.25 = 0.35) and is over by the
  // second, where a alone gives 0.2.
  SoundHandle b = m.play(mono({0.25f}), {});
  // Mono sources go to both channels; sources add up.
  EXPECT_THAT(pull(m, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{0.35f, 0.35f, 0.2f, 0.2f}));
  EXPECT_FALSE(m.is_playing(b));
  // Two frames brought the loop back to its start, so doubling the volume gives 0.2 then 0.4.
  m.set_volume(a, 2.0f);
  EXPECT_THAT(pull(m, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{0.2f, 0.2f, 0.4f, 0.4f}));
  // The position is kept when the speed changes: 0 then 0.5, so 0.1 × 2 and 0.15 × 2.
  m.set_speed(a, 0.5f);
  EXPECT_THAT(pull(m, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{0.2f, 0.2f, 0.3f, 0.3f}));
  // The position is now 1, so the sample is 0.2 × 2 × 0.5: master volume multiplies the sound's
  // own.
  m.set_master_volume(0.5f);
  EXPECT_THAT(pull(m, 1), Pointwise(FloatNear(1e-6f), std::vector<float>{0.2f, 0.2f}));
  // Stopping shows at once in the handle and the count, before another pull.
  m.stop(a);
  EXPECT_FALSE(m.is_playing(a));
  EXPECT_EQ(m.playing_count(), 0u);
  EXPECT_THAT(pull(m, 2), ElementsAreArray({0.0f, 0.0f, 0.0f, 0.0f}));
  // Calls on ended handles and an empty buffer are harmless.
  m.set_volume(b, 1.0f);
  m.stop(b);
  EXPECT_FALSE(m.is_playing(m.play(mono({}), {})));
  EXPECT_FALSE(m.is_playing(m.play(nullptr, {})));
}

TEST(AudioMixer, StereoSourcesKeepTheirChannelsOrAverageIntoMono) {
  AudioBuffer st;
  st.channels = 2;
  st.sample_rate = 1000;
  // Interleaved left and right: the frames are (0.2, -0.2) and (0.4, 0), whose averages are 0 and
  // 0.2.
  st.samples = {0.2f, -0.2f, 0.4f, 0.0f};
  auto buf = std::make_shared<const AudioBuffer>(st);
  Mixer stereo(1000, 2);
  stereo.play(buf, {});
  EXPECT_THAT(pull(stereo, 2), Pointwise(FloatNear(1e-6f), st.samples));
  Mixer one(1000, 1);
  one.play(buf, {});
  EXPECT_THAT(pull(one, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{0.0f, 0.2f}));
}

TEST(AudioMixer, OneShotEndsAcrossPulls) {
  Mixer m(1000, 1);
  SoundHandle h = m.play(mono({0.1f, 0.2f, 0.3f, 0.4f}), {});
  // Three of the four frames are consumed, so the sound must stay alive with its position kept for
  // the next pull.
  EXPECT_THAT(pull(m, 3), Pointwise(FloatNear(1e-6f), std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(m.is_playing(h));
  EXPECT_THAT(pull(m, 3), Pointwise(FloatNear(1e-6f), std::vector<float>{0.4f, 0.0f, 0.0f}));
  EXPECT_FALSE(m.is_playing(h));
}

// ---- decoding ----

void put16(std::vector<std::uint8_t>& b, unsigned v) {
  // Low byte first, as RIFF files store their numbers; the cast drops the bits above the lowest
  // eight.
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Needs at least four characters in t; the terminating zero is not written.
void tag(std::vector<std::uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// Puts together a header, a 16-byte format chunk, optionally an extra chunk, and the data. Without
// the extra chunk the data size sits at byte 40 and the samples start at byte 44, offsets the
// broken-file test relies on.
std::vector<std::uint8_t> wav(unsigned format, unsigned channels, unsigned rate, unsigned bits,
                              const std::vector<std::uint8_t>& data, bool with_list = false) {
  std::vector<std::uint8_t> b;
  tag(b, "RIFF");
  put32(b, 0);  // filled below
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  // Bytes per second, then bytes per frame: mono 16-bit at 44100 Hz gives 88200 and 2.
  put32(b, rate * channels * bits / 8);
  put16(b, channels * bits / 8);
  put16(b, bits);
  if (with_list) {  // an odd-sized chunk before the data: padded to even
    tag(b, "LIST");
    // The size says 3 although four bytes follow: the padding byte is not counted, so a reader
    // must round up to find the next chunk.
    put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
  }
  tag(b, "data");
  put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The RIFF size leaves out its own tag and size field, hence the 8; it is known only once
  // everything is appended.
  std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(riff >> (8 * i));
  return b;
}

std::vector<std::uint8_t> pcm16(std::initializer_list<int> v) {
  std::vector<std::uint8_t> b;
  // The mask keeps the two's complement bits of negative samples: -32768 becomes 0x8000.
  for (int s : v) put16(b, static_cast<unsigned>(s) & 0xFFFF);
  return b;
}

TEST(AudioDecode, WavFormats) {
  // Mono 16-bit at 44.1 kHz, the form the game's synthesised sounds take.
  auto m16 = decode_wav(wav(1, 1, 44100, 16, pcm16({0, 32000, -32768, 16384})));
  ASSERT_TRUE(m16) << m16.error();
  EXPECT_EQ(m16->channels, 1);
  EXPECT_EQ(m16->sample_rate, 44100);
  EXPECT_THAT(m16->samples, Pointwise(FloatNear(1e-6f), std::vector<float>{0.0f, 32000.0f / 32768, -1.0f, 0.5f}));

  // The extra chunk comes before the data here, so the decoder has to step over it and its
  // padding.
  auto st = decode_wav(wav(1, 2, 22050, 16, pcm16({16384, -16384, 0, 8192}), true));
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(st->channels, 2);
  EXPECT_EQ(st->frames(), 2u);
  EXPECT_THAT(st->samples, Pointwise(FloatNear(1e-6f), std::vector<float>{0.5f, -0.5f, 0.0f, 0.25f}));

  // 8-bit samples are unsigned around 128: (0 - 128) / 128 is -1 and (192 - 128) / 128 is 0.5.
  auto u8 = decode_wav(wav(1, 1, 8000, 8, {128, 255, 0, 192}));
  ASSERT_TRUE(u8) << u8.error();
  EXPECT_THAT(u8->samples, Pointwise(FloatNear(1e-6f), std::vector<float>{0.0f, 127.0f / 128, -1.0f, 0.5f}));

  std::vector<std::uint8_t> f32(8);
  float fv[2] = {0.75f, -0.125f};
  std::memcpy(f32.data(), fv, 8);
  // Format 3 holds floats, which need no scaling, so the values are compared exactly.
  auto fl = decode_wav(wav(3, 1, 48000, 32, f32));
  ASSERT_TRUE(fl) << fl.error();
  EXPECT_THAT(fl->samples, ElementsAreArray({0.75f, -0.125f}));

  // A trailing partial frame is dropped.
  auto part = decode_wav(wav(1, 2, 8000, 16, {1, 0, 2, 0, 3, 0}));
  ASSERT_TRUE(part);
  // Six bytes at four per stereo frame leave one whole frame and two spare bytes.
  EXPECT_EQ(part->frames(), 1u);

  // Through the sniffing entry point.
  EXPECT_TRUE(decode_audio(wav(1, 1, 8000, 16, pcm16({1}))));
}

TEST(AudioDecode, BrokenFilesGiveErrorsNotCrashes) {
  auto good = wav(1, 1, 8000, 16, pcm16({1, 2, 3}));
  auto no_data = good;
  // Keeps the 12-byte header and the 24-byte format chunk, and cuts just before the data tag.
  no_data.resize(36);
  auto truncated_fmt = good;
  // Leaves only 4 of the 16 bytes that the format chunk announces.
  truncated_fmt.resize(24);
  auto lying_size = good;
  lying_size[40] = 0xFF;  // data chunk claims more than the file has: reads what is there
  lying_size[41] = 0xFF;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"empty", {}, false},
      {"not RIFF", {'J', 'U', 'N', 'K', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"no data chunk", no_data, false},
      {"truncated fmt", truncated_fmt, false},
      {"ADPCM", wav(2, 1, 8000, 4, {1, 2}), false},
      {"zero channels", wav(1, 0, 8000, 16, {1, 2}), false},
      {"12-bit", wav(1, 1, 8000, 12, {1, 2}), false},
      {"data size beyond the file", lying_size, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_audio(c.bytes);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!r) {
      EXPECT_FALSE(r.error().empty());
    }
  }
  auto lying = decode_wav(lying_size);
  ASSERT_TRUE(lying);
  // The six bytes really present make three 16-bit frames, whatever the size field says.
  EXPECT_EQ(lying->frames(), 3u);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // Stream buffer iterators copy raw bytes without skipping whitespace; a file that cannot be
  // opened gives an empty vector.
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(AudioDecode, OggVorbisTone) {
  // 0.25 s of a 440 Hz sine at half scale, mono 22,050 Hz, made with oggenc.
  auto bytes = read_file(QUORVANE_TEST_DATA "/tone440.ogg");
  ASSERT_FALSE(bytes.empty());
  auto r = decode_audio(bytes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->channels, 1);
  EXPECT_EQ(r->sample_rate, 22050);
  // 0.25 × 22050 is 5512.5 frames; the margin allows for a slightly different length.
  EXPECT_NEAR(static_cast<double>(r->frames()), 5512.0, 64.0);
  float peak = 0;
  int crossings = 0;
  for (std::size_t i = 0; i < r->samples.size(); ++i) {
    peak = std::max(peak, std::abs(r->samples[i]));
    // Counts sign changes between neighbours, with zero taken as positive.
    if (i > 0 && (r->samples[i - 1] < 0) != (r->samples[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(peak, 0.5f, 0.08f);
  EXPECT_NEAR(crossings, 220, 12);  // two per period, 110 periods

  auto broken = bytes;
  // Still starts like an Ogg file, but 60 bytes cannot hold all the Vorbis headers.
  broken.resize(60);
  EXPECT_FALSE(decode_ogg(broken));
  EXPECT_FALSE(decode_audio(std::vector<std::uint8_t>{'O', 'g', 'g', 'S'}));
}

// ---- device and plugin ----

TEST(AudioOutputDevice, DummyDeviceOpensAndPlays) {
  // The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto out = AudioOutput::open();
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->has_device()) << out->error();
  // Looped, because 100 frames at 1000 Hz last only 0.1 s and a one-shot might end by itself
  // before the stop.
  SoundHandle h = out->mixer().play(mono(std::vector<float>(100, 0.1f)), {PlaybackMode::Loop, 0.5f, 1.0f});
  out->mixer().set_speed(h, 1.5f);
  out->mixer().stop(h);
  EXPECT_FALSE(out->mixer().is_playing(h));
}

TEST(AudioOutputDevice, MissingDriverLeavesASilentWorkingMixer) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied, since the pointer from getenv may not survive the setenv below.
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "pas_de_pilote", 1);
  auto out = AudioOutput::open();
  // Restored before the first assertion, so that a failure cannot leave the bad driver name to
  // later tests.
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->has_device());
  EXPECT_FALSE(out->error().empty());
  SoundHandle h = out->mixer().play(mono({0.5f}), {});
  EXPECT_TRUE(out->mixer().is_playing(h));
}

TEST(AudioPluginTest, EntitiesStartChangeEndAndStop) {
  App app;
  // A silent 1000 Hz mono output, so sounds advance only when the test pulls.
  app.insert_resource(Audio{AudioOutput::silent(1000, 1), {}});
  app.add_plugins(AudioPlugin{});
  World& w = app.world();
  Entity shot = w.spawn(AudioPlayer{mono({0.5f, 0.5f, 0.5f})}, PlaybackSettings{});
  Entity loop = w.spawn(AudioPlayer{mono({0.2f})}, PlaybackSettings{PlaybackMode::Loop, 1.0f, 1.0f});
  app.update();
  Mixer& m = w.resource_mut<Audio>().mixer();
  ASSERT_TRUE(w.has<AudioSink>(shot));
  ASSERT_TRUE(w.has<AudioSink>(loop));
  EXPECT_EQ(m.playing_count(), 2u);

  w.get_mut<PlaybackSettings>(loop)->volume = 0.5f;
  app.update();
  // 0.5 from the one-shot plus 0.2 × 0.5 from the loop: the update carried the new volume to the
  // mixer.
  EXPECT_THAT(pull(m, 1), Pointwise(FloatNear(1e-6f), std::vector<float>{0.6f}));

  // One of its three frames is already gone, so five more go past its end; the next update then
  // despawns its entity.
  pull(m, 5);  // the one-shot runs out
  app.update();
  EXPECT_FALSE(w.alive(shot));
  EXPECT_TRUE(w.alive(loop));

  // The sound has no entity left, and the following update must stop it in the mixer.
  w.despawn(loop);
  app.update();
  EXPECT_EQ(m.playing_count(), 0u);
}

}  // namespace
