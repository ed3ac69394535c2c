// Shared set-up of the sound system tests: a headless app over a silent
// audio output, a small bank whose keys each have their own recording, and a
// flat course with a green, water and a tree.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/audio/synth.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::testing {

// Every key gets one variant of its own (a tenth of a second of silence).
inline audio::SoundBank bank_of(std::initializer_list<const char*> keys) {
  audio::SoundBank bank;
  for (const char* key : keys) {
    std::vector<float> samples(4410, 0.0f);
    bank.variants[key] = {audio::SoundVariant{
        key, std::make_shared<const audio::AudioSource>(audio::encode_wav_mono16(samples))}};
  }
  return bank;
}

// The app's engine plugins with a silent output: sounds never end by
// themselves, so every spawned sound stays until something removes it.
inline void add_silent_audio(engine::App& app) {
  app.add_plugins(engine::HeadlessPlugins{});
  app.insert_resource(engine::TimeUpdate::fixed(0.05));
  app.insert_resource(engine::Audio{engine::AudioOutput::silent(), {}});
  app.add_plugins(engine::AudioPlugin{});
}

// Sounds of `key` present now (entities with the key's recording).
inline std::vector<engine::PlaybackSettings> sounds_of(engine::App& app, const char* key) {
  const auto buffer = app.world().resource<audio::SoundBank>().find(key)->front().source->decoded();
  std::vector<engine::PlaybackSettings> out;
  for (auto [player, settings] : app.world().query<const engine::AudioPlayer, const engine::PlaybackSettings>()) {
    if (player.buffer == buffer) out.push_back(settings);
  }
  return out;
}

// 200 x 200 m of flat fairway: a green of radius 15 m round the pin at
// (100, 150), water west of x = 20, one tree at (50, 50).
inline Course sound_course() {
  Course c = flat_course(40, 40, 5.0, 0.0, 200.0, 2);
  paint(c, 3, [](double x, double y) { return std::hypot(x - 100.0, y - 150.0) < 15.0; });
  paint(c, 6, [](double x, double) { return x < 20.0; });
  vask::TreeInstance t;
  t.position = {50.0, 50.0, 0.0};
  t.height = 10.0;
  t.crown_radius = 2.0;
  c.trees = {t};
  c.tree_cells = course::build_tree_cells(c.trees);
  return c;
}

inline RoundRes sound_round() {
  HoleSetup h1;
  h1.number = 1;
  h1.par = 4;
  h1.tee = {100.0, 20.0, 0.0};
  h1.tees = {h1.tee};
  h1.pin = {100.0, 150.0, 0.0};
  h1.lengths = {130.0};
  h1.length = 130.0;
  HoleSetup h2 = h1;
  h2.number = 2;
  h2.par = 3;
  auto r = new_round({h1, h2}, GameSetup{});
  if (!r) throw std::runtime_error(r.error());
  return std::move(*r);
}

}  // namespace quorvane::testing
