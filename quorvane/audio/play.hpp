// Playing sounds of the bank: the key's fallback chain, the per-key gain,
// one playing entity per sound, and the system that turns one-shot
// requests into sounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/commands.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "engine/messages.hpp"
#include "engine/system.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::audio {

// What one play of a key resolves to.
struct ChosenSound {
  std::string key;  // the key actually used (after fallbacks)
  SoundVariant variant;
  float volume = 0.0f;  // requested volume x key_base_gain(key)
  float speed = 1.0f;
};

// Follows the fallback chain from `key` (at most four lookups), picks a
// variant of the first key present and applies its base gain; none when no
// key of the chain exists (no draw then).
std::optional<ChosenSound> choose_sound(SoundBank& bank, AudioRng& rng, std::string_view key, float volume,
                                        float speed);

// "[son] <variant> vol=<volume, 2 decimals> hauteur=<speed, 3 decimals>"
std::string play_log_line(const ChosenSound& sound);

// Spawns one entity playing the chosen variant with the template's mode and
// the resolved volume and speed; none when no key of the chain exists.
std::optional<engine::Entity> play_sound_key(engine::Commands& commands, SoundBank& bank, AudioRng& rng,
                                             std::string_view key, float volume, float speed,
                                             engine::PlaybackSettings playback = {});

// One request resolved: its key, its volume factor and its speed.
struct SfxPlan {
  std::string key;
  float factor = 1.0f;
  float speed = 1.0f;
};

// Makes the request's one speed draw in [0.95, 1.05) and resolves it; none
// for crowd reactions while `reactions` is off (the draw is still made).
std::optional<SfxPlan> plan_sfx(const PlaySfx& request, bool reactions, AudioRng& rng);

// The system: plays this frame's requests at factor x volume x sfx. Without
// a bank or with a zero gain the requests are consumed without any draw.
void play_sounds(engine::Commands commands, engine::MessageReader<PlaySfx> requests,
                 engine::Res<Settings> settings, engine::OptResMut<SoundBank> bank,
                 engine::ResMut<AudioRng> rng);

// Start-up: loads the bank from the audio asset folder and inserts it.
void setup_sounds(engine::Commands commands);

}  // namespace quorvane::audio
