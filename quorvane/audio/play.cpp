/*
 * Turns one-shot requests into playing entities. Each request is first planned into a key, a
 * factor and a speed, then the key is resolved against the bank, logged and spawned. Planning and
 * variant choice draw from the same generator, so the order of requests decides the random
 * sequence. The bank must have been inserted by the start-up function, and until then requests are
 * dropped.
 */
#include "quorvane/audio/play.hpp"

#include "common/format.hpp"
#include "quorvane/files/assets_root.hpp"

namespace quorvane::audio {

// The gain belongs to the key that was found, not the one asked for. If "land/tree" falls through
// to "land/fairway", a volume of 0.5 becomes 0.5 x 0.85 = 0.425.
std::optional<ChosenSound> choose_sound(SoundBank& bank, AudioRng& rng, std::string_view key, float volume,
                                        float speed) {
  std::optional<std::string_view> current = key;
  for (int lookup = 0; lookup < 4 && current; ++lookup) {
    if (bank.find(*current)) {
      // The lookup just above guarantees a variant, which makes the dereference below valid.
      auto variant = pick_variant(bank, *current, rng);
      return ChosenSound{std::string(*current), std::move(*variant), volume * key_base_gain(*current), speed};
    }
    current = fallback_key(*current);
  }
  return std::nullopt;
}

std::string play_log_line(const ChosenSound& sound) {
  return common::format("[son] {} vol={:.2} hauteur={:.3}", sound.variant.name, static_cast<double>(sound.volume),
                        static_cast<double>(sound.speed));
}

// The template's own volume and speed are overwritten; its other settings pass through.
std::optional<engine::Entity> play_sound_key(engine::Commands& commands, SoundBank& bank, AudioRng& rng,
                                             std::string_view key, float volume, float speed,
                                             engine::PlaybackSettings playback) {
  auto chosen = choose_sound(bank, rng, key, volume, speed);
  if (!chosen) return std::nullopt;
  playback.volume = chosen->volume;
  playback.speed = chosen->speed;
  audio_log(play_log_line(*chosen));
  // When the bytes do not decode the buffer is null, yet the entity is still spawned and its id
  // returned.
  auto buffer = chosen->variant.source ? chosen->variant.source->decoded() : nullptr;
  return commands.spawn(engine::AudioPlayer{std::move(buffer)}, playback).id();
}

std::optional<SfxPlan> plan_sfx(const PlaySfx& request, bool reactions, AudioRng& rng) {
  // Drawn before the switch so that each request uses exactly one draw here, even for Ready, which
  // ignores it.
  float speed = rng.range(0.95f, 1.05f);
  // Strength 0 still sounds at 0.35, strength 0.5 at 0.675 and strength 1 at full level.
  const float strength_factor = 0.35f + 0.65f * request.strength;
  switch (request.kind) {
    case SfxKind::Strike:
      // Harder strikes sound slightly higher: the speed is unchanged at strength 0.7 and
      // multiplied by 1.012 at strength 1.
      speed *= 1.0f + 0.04f * (request.strength - 0.7f);
      return SfxPlan{std::string(strike_key(request.index)), strength_factor, speed};
    case SfxKind::Land:
      return SfxPlan{std::string(land_key(request.index)), strength_factor, speed};
    case SfxKind::Tree:
      return SfxPlan{"land/tree", 1.0f, speed};
    case SfxKind::Cup:
      return SfxPlan{"ball/cup", 1.0f, speed};
    case SfxKind::Flag:
      return SfxPlan{"ball/flag", 1.0f, speed};
    case SfxKind::Ready:
      return SfxPlan{"ui/ready", 1.0f, 1.0f};
    case SfxKind::Applause:
      if (!reactions) return std::nullopt;
      return SfxPlan{"crowd/applause", 1.0f, speed};
    case SfxKind::Ooh:
      if (!reactions) return std::nullopt;
      return SfxPlan{"crowd/ooh", 1.0f, speed};
  }
  return std::nullopt;
}

void play_sounds(engine::Commands commands, engine::MessageReader<PlaySfx> requests, engine::Res<Settings> settings,
                 engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng) {
  const float gain = settings->volume * settings->sound.sfx;
  // Written as a negated comparison so that a NaN gain also ends here.
  if (!bank || !(gain > 0.0f)) {
    requests.clear();
    return;
  }
  // Picking updates last_played, and this access keeps that bookkeeping from marking the bank as
  // changed.
  SoundBank& b = bank.bypass_change_detection();
  AudioRng& r = *rng;
  engine::PlaybackSettings once;
  once.mode = engine::PlaybackMode::Once;
  for (const PlaySfx& request : requests.read()) {
    const auto plan = plan_sfx(request, settings->sound.reactions, r);
    if (!plan) continue;
    if (!play_sound_key(commands, b, r, plan->key, plan->factor * gain, plan->speed, once)) {
      audio_log(common::format("[son] {} : aucun son", plan->key));
    }
  }
}

void setup_sounds(engine::Commands commands) {
  BankLoad load = load_sound_bank(files::audio_asset_root());
  for (const std::string& line : load.log) audio_log(line);
  commands.insert_resource(std::move(load.bank));
}

}  // namespace quorvane::audio
