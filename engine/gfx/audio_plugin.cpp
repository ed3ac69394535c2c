/*
 * Keeps the mixer's sounds in step with the world's entities, one pass per run of the Last
 * schedule. The pass compares the tracked sounds in the Audio resource with the entities that
 * carry a player, first clearing away what has ended and then updating or starting the rest. The
 * order matters: an entity whose one-shot has finished must be despawned before the query, or it
 * would look like a new player and sound again.
 */
#include "engine/gfx/audio_plugin.hpp"

#include <tuple>
#include <vector>

#include "engine/app.hpp"
#include "engine/world.hpp"

namespace engine {

void AudioPlugin::build(App& app) {
  if (!app.world().has_resource<Audio>()) app.insert_resource(Audio{AudioOutput::open(), {}});
  app.add_systems(Last, sync_audio);
}

void sync_audio(World& world) {
  Audio* audio = world.try_resource_mut<Audio>();
  if (!audio || !audio->output) return;
  Mixer& mixer = audio->mixer();

  // Sounds whose entity went away stop; finished one-shots take their entity.
  std::vector<Entity> finished;
  for (auto it = audio->playing.begin(); it != audio->playing.end();) {
    Entity e = it->first;
    if (!world.alive(e) || !world.has<AudioPlayer>(e)) {
      mixer.stop(it->second.handle);
      if (world.alive(e)) world.remove<AudioSink>(e);
      it = audio->playing.erase(it);
      continue;
    }
    const auto* settings = world.get<PlaybackSettings>(e);
    // Missing settings count as a one-shot, matching the default used when the sound was started.
    if (!mixer.is_playing(it->second.handle) && (!settings || settings->mode == PlaybackMode::Once))
      finished.push_back(e);
    ++it;
  }
  // Erasing waits until the loop over the same map is done.
  for (Entity e : finished) {
    audio->playing.erase(e);
    world.despawn(e);
  }

  // New players start; live volume and speed changes reach the mixer.
  std::vector<std::tuple<Entity, std::shared_ptr<const AudioBuffer>, PlaybackSettings>> fresh;
  for (auto [e, player] : world.query<Entity, const AudioPlayer>()) {
    const auto* found = world.get<PlaybackSettings>(e);
    PlaybackSettings s = found ? *found : PlaybackSettings{};
    auto known = audio->playing.find(e);
    if (known == audio->playing.end()) {
      fresh.emplace_back(e, player.buffer, s);
      continue;
    }
    auto& applied = known->second.applied;
    if (s.volume != applied.volume) mixer.set_volume(known->second.handle, s.volume);
    if (s.speed != applied.speed) mixer.set_speed(known->second.handle, s.speed);
    applied = s;
  }
  // Sinks are inserted only after the query loop has ended. A player whose buffer the mixer
  // rejects is tracked as well; its handle is not playing, so as a one-shot its entity is
  // despawned on the next pass.
  for (auto& [e, buffer, s] : fresh) {
    SoundHandle h = mixer.play(buffer, s);
    audio->playing.emplace(e, Audio::Playing{h, s});
    world.insert(e, AudioSink{h});
  }
}

}  // namespace engine
