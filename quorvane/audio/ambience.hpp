// The course's background sound: seven looping layers mixed every frame from
// the wind, the trees and water near the listener, the hour, the
// temperature, the latitude and the play mode, a dip on a new hole, a duck
// under the commentator's voice, and occasional one-shots placed around the
// listener (bird, mower, church bell, aeroplane).
//
// The engine's output mixes without positions: a placed one-shot keeps its
// scene position and spatial scale on its entity, and its volume is
// attenuated here by its scaled distance from the listener (no panning).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/audio/systems.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::audio {

enum class AmbKind : std::uint8_t { Birds, Wind, Leaves, Water, Crickets, Cicadas, Range };
inline constexpr std::size_t amb_kind_count = 7;

std::string_view amb_kind_name(AmbKind kind);  // "Birds" ...
std::string_view amb_loop_key(AmbKind kind);   // "amb/birds_bed" ...

// One ambience layer entity.
struct AmbLayer {
  float level = 0.0f;
  AmbKind kind = AmbKind::Birds;
};

// A placed one-shot: its spatial scale (its place is its Transform).
struct SpatialEmitter {
  float scale = 1.0f;
};

// What the layer targets depend on.
struct AmbInputs {
  float hour = 14.0f;
  double temperature_c = 18.0;
  float w = 0.0f;  // wind speed / 10, clamped to 0..1
  float trees = 0.0f;
  float water = 0.0f;
  float clock = 0.0f;
  bool has_course = false;
  double latitude = 0.0;
  bool practice = false;
  bool in_round = false;
};

bool amb_daytime(float hour);
// The layer's target level (0 outside a round).
float layer_target(AmbKind kind, const AmbInputs& in);
// The mix factor after a hole change (dip to 15 % and back).
float fade_factor(float fade_timer);
// Trees within 40 m in plan of (east, north), counting up to 30: min(n/10, 1).
float measure_trees(const Course& course, double east, double north);
// Nearness of water on an 11 x 11 grid of 10 m steps: clamp(1 - d/60, 0, 1).
float measure_water(const Course& course, double east, double north);
// Gain of a placed sound heard from `listener`: 1 / max(scaled distance, 1).
float spatial_attenuation(const glm::vec3& listener, const glm::vec3& at, float scale);

// Places one one-shot of `key` around the listener (no variant: nothing and
// no angle drawn). Returns the entity.
std::optional<engine::Entity> spawn_ambient_oneshot(engine::Commands& commands, SoundBank& bank, AudioRng& rng,
                                                    const glm::vec3& listener, float gain, std::string_view key,
                                                    float distance, float height, float volume);

struct AmbienceState {
  bool seen_hole = false;
  std::size_t seen_hole_index = 0;
  float measure_timer = 0.0f;
  float trees = 0.0f;
  float water = 0.0f;
  float fade_timer = 0.0f;
  float duck = 0.0f;
  float bird_timer = 0.0f;
  std::array<float, 3> timers{};  // mower, bell, plane
  float clock = 0.0f;
  float log_timer = 0.0f;
};

// Start-up: one looping layer per kind whose loop key has a recording.
void spawn_ambience(engine::Commands commands, engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng);

void ambience(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
              engine::Res<VoiceActive> voice, engine::OptRes<Course> course, engine::OptRes<RoundRes> round,
              engine::OptRes<Mode> mode, engine::OptRes<Wind> wind, engine::OptRes<Origin> origin,
              engine::Query<const engine::GlobalTransform, engine::With<SpatialListener>> listeners,
              engine::Query<AmbLayer, engine::Opt<engine::PlaybackSettings>> layers,
              engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng, engine::Local<AmbienceState> st);

}  // namespace quorvane::audio
