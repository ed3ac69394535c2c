#pragma once
// Sound output as an engine plugin. Resource `Audio` holds the output device
// and its mixer. An entity with `AudioPlayer` + `PlaybackSettings` starts
// sounding in the frame's Last schedule and receives `AudioSink` (its
// playing handle); later changes of its `PlaybackSettings` volume or speed
// reach the sound. A one-shot entity is despawned when its sound ends; the
// sound of a despawned entity (or one whose `AudioPlayer` was removed) stops.

#include <memory>
#include <unordered_map>

#include "engine/entity.hpp"
#include "engine/gfx/audio.hpp"

namespace engine {

class App;
class World;

struct Audio {
  std::unique_ptr<AudioOutput> output;
  // Entity → its sound and the settings last handed to the mixer.
  struct Playing {
    SoundHandle handle;
    PlaybackSettings applied;
  };
  std::unordered_map<Entity, Playing> playing;

  Mixer& mixer() { return output->mixer(); }
};

struct AudioPlayer {
  std::shared_ptr<const AudioBuffer> buffer;
};

struct AudioSink {
  SoundHandle handle;
};

// Opens the sound device unless an `Audio` resource is already there (a
// test or tool may insert one over `AudioOutput::silent()`).
struct AudioPlugin {
  void build(App& app);
};

// Last: starts, updates, stops and despawns as described above.
void sync_audio(World& world);

}  // namespace engine
