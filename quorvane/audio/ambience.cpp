/*
 * Builds the outdoor soundscape of a round from looping layers and occasional single sounds. The
 * loops are spawned silent, then the per-frame system measures the surroundings, turns hour,
 * weather, trees and water into a target level for each layer, and eases the layer towards it. The
 * ambience setting, a dip at hole changes and a ducking under speech scale the loops as well as
 * the single sounds. Timers and smoothed values persist between frames in the system's local
 * AmbienceState.
 */
#include "quorvane/audio/ambience.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/format.hpp"

namespace quorvane::audio {

namespace {

// Both tables are indexed by the numeric value of AmbKind, so their order must follow the enum.
constexpr std::array<std::string_view, amb_kind_count> kind_names = {"Birds",    "Wind",    "Leaves", "Water",
                                                                     "Crickets", "Cicadas", "Range"};
constexpr std::array<std::string_view, amb_kind_count> loop_keys = {
    "amb/birds_bed", "amb/wind", "amb/leaves", "amb/water_lap", "amb/crickets", "amb/cicadas", "amb/range"};

// lo and hi bound the wait in seconds between two tries. The plane's hours, from -1 to 1e9, let it
// pass at any time of day.
struct OneShot {
  std::string_view key;
  float lo, hi;
  float from_hour, to_hour;  // allowed: from <= hour < to
};
constexpr std::array<OneShot, 3> rare_shots = {{
    {"amb/mower", 90.0f, 240.0f, 9.0f, 18.0f},
    {"amb/bell", 150.0f, 420.0f, 8.0f, 20.0f},
    {"amb/plane", 120.0f, 300.0f, -1.0f, 1e9f},
}};

}  // namespace

std::string_view amb_kind_name(AmbKind kind) { return kind_names[static_cast<std::size_t>(kind) % amb_kind_count]; }
std::string_view amb_loop_key(AmbKind kind) { return loop_keys[static_cast<std::size_t>(kind) % amb_kind_count]; }

bool amb_daytime(float hour) { return hour >= 5.5f && hour <= 21.5f; }

// Gives the level a layer should settle at, before master volume, fade and ducking. Outside a
// round the targets are 0, so the loops die away through the smoothing in ambience() instead of
// being cut.
float layer_target(AmbKind kind, const AmbInputs& in) {
  if (!in.in_round) return 0.0f;
  const float h = in.hour;
  switch (kind) {
    case AmbKind::Birds: {
      const float base = (h >= 5.5f && h < 8.5f) ? 0.7f : (amb_daytime(h) ? 0.5f : 0.1f);
      // Wind takes up to half of the birdsong away, and a slow sine of about 126 s makes it swell
      // and sink. At 7 h with w 0.5 the target moves between about 0.37 and 0.53.
      return base * (1.0f - 0.5f * in.w) * (0.85f + 0.15f * std::sin(0.05f * in.clock));
    }
    case AmbKind::Wind: return 0.06f + 0.8f * in.w;
    case AmbKind::Leaves: return in.trees * (0.12f + 0.88f * in.w);
    case AmbKind::Water: return 0.65f * in.water;
    // The night range crosses midnight, hence the "or" between its two bounds.
    case AmbKind::Crickets: return ((h >= 19.5f || h < 5.5f) && in.temperature_c >= 10.0) ? 0.4f : 0.0f;
    case AmbKind::Cicadas: {
      const double lat = std::abs(in.latitude);
      // A latitude near 0 is not taken as a warm climate, while abs() treats both hemispheres
      // alike. Heat of 26 °C qualifies anywhere, even without a course.
      const bool climate = (in.has_course && lat > 0.01 && lat < 44.0) || in.temperature_c >= 26.0;
      return (climate && h >= 10.0f && h < 19.0f && in.temperature_c >= 18.0) ? 0.45f : 0.0f;
    }
    case AmbKind::Range: return in.practice ? 0.5f : 0.0f;
  }
  return 0.0f;
}

// Dips from 1 to 0.15 during the first second, then climbs back by 3 s: t = 2 gives 0.575. The
// pieces meet at both joints, so no step is heard.
float fade_factor(float t) {
  if (t < 1.0f) return 1.0f - 0.85f * t;
  if (t < 3.0f) return 0.15f + 0.425f * (t - 1.0f);
  return 1.0f;
}

float measure_trees(const Course& course, double east, double north) {
  int n = 0;
  // The query covers a square of 80 m, and the distance test then keeps the circle of 40 m. Four
  // trees give 0.4 and ten already give the full 1, so counting can stop early.
  for (const vask::TreeInstance* tree : course.obstacles_near(east - 40.0, north - 40.0, east + 40.0, north + 40.0)) {
    if (std::hypot(tree->position.x - east, tree->position.y - north) < 40.0 && ++n >= 30) break;
  }
  return std::min(static_cast<float>(n) / 10.0f, 1.0f);
}

float measure_water(const Course& course, double east, double north) {
  std::optional<double> nearest;
  // Samples an 11 by 11 grid at 10 m steps and keeps the nearest cell of surface value 6. Points
  // outside the course are skipped. A nearest hit at 30 m gives 0.5; the grid corners, about 71 m
  // away, clamp to 0.
  for (int i = -5; i <= 5; ++i) {
    for (int k = -5; k <= 5; ++k) {
      const auto cell = course.cell_index(east + 10.0 * i, north + 10.0 * k);
      if (!cell || *cell >= course.surface.size() || course.surface[*cell] != 6) continue;
      const double d = 10.0 * std::sqrt(static_cast<double>(i * i + k * k));
      if (!nearest || d < *nearest) nearest = d;
    }
  }
  if (!nearest) return 0.0f;
  return static_cast<float>(std::clamp(1.0 - *nearest / 60.0, 0.0, 1.0));
}

float spatial_attenuation(const glm::vec3& listener, const glm::vec3& at, float scale) {
  const float scaled = glm::length(at - listener) * scale;
  // The floor of 1 keeps nearby sounds from being amplified and avoids dividing by zero.
  return 1.0f / std::max(scaled, 1.0f);
}

std::optional<engine::Entity> spawn_ambient_oneshot(engine::Commands& commands, SoundBank& bank, AudioRng& rng,
                                                    const glm::vec3& listener, float gain, std::string_view key,
                                                    float distance, float height, float volume) {
  auto variant = pick_variant(bank, key, rng);
  if (!variant) return std::nullopt;
  const float theta = rng.range(0.0f, 2.0f * std::numbers::pi_v<float>);
  const glm::vec3 at = listener + glm::vec3(distance * std::cos(theta), height, distance * std::sin(theta));
  const float linear = key_base_gain(key) * volume * gain;
  // Scaling by the inverse of the chosen distance cancels most of the attenuation, so the volume
  // argument sets the loudness. At 150 m out and 30 m up the scaled distance is about 1.02, giving
  // a factor of 0.98.
  const float scale = 1.0f / std::max(distance, 1.0f);
  engine::PlaybackSettings playback;
  playback.mode = engine::PlaybackMode::Once;
  playback.volume = linear * spatial_attenuation(listener, at, scale);
  playback.speed = rng.range(0.94f, 1.06f);
  audio_log(common::format("[ambiance] {} à {:.0} m vol={:.2}", variant->name, static_cast<double>(distance),
                           static_cast<double>(linear)));
  auto buffer = variant->source ? variant->source->decoded() : nullptr;
  return commands
      .spawn(engine::AudioPlayer{std::move(buffer)}, playback, engine::Transform::from_xyz(at.x, at.y, at.z),
             SpatialEmitter{scale})
      .id();
}

// Each call adds a new set of loops. They start at level 0 and volume 0, and ambience() raises
// them; a kind without a sound in the bank gets no layer.
void spawn_ambience(engine::Commands commands, engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng) {
  if (!bank) return;
  SoundBank& b = bank.bypass_change_detection();
  for (std::size_t i = 0; i < amb_kind_count; ++i) {
    const auto kind = static_cast<AmbKind>(i);
    auto variant = pick_variant(b, amb_loop_key(kind), *rng);
    if (!variant) continue;
    audio_log("[ambiance] boucle " + variant->name);
    auto buffer = variant->source ? variant->source->decoded() : nullptr;
    commands.spawn(engine::AudioPlayer{std::move(buffer)},
                   engine::PlaybackSettings{engine::PlaybackMode::Loop, 0.0f, 1.0f}, AmbLayer{0.0f, kind});
  }
}

void ambience(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
              engine::Res<VoiceActive> voice, engine::OptRes<Course> course, engine::OptRes<RoundRes> round,
              engine::OptRes<Mode> mode, engine::OptRes<Wind> wind, engine::OptRes<Origin> origin,
              engine::Query<const engine::GlobalTransform, engine::With<SpatialListener>> listeners,
              engine::Query<AmbLayer, engine::Opt<engine::PlaybackSettings>> layers,
              engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng, engine::Local<AmbienceState> local) {
  AmbienceState& st = *local;
  // The cap keeps a long frame from making the timers and smoothed levels jump.
  const float dt = std::min(time->delta(), 0.1f);
  // 1.
  st.clock += dt;

  // 2. listener and measures
  std::optional<glm::vec3> listener;
  if (auto first = listeners.first()) listener = std::get<0>(*first).translation();
  st.measure_timer -= dt;
  if (st.measure_timer <= 0.0f) {
    // Trees and water are measured twice a second rather than each frame, since the water scan
    // alone looks up 121 points. If the listener, origin or course is missing, the previous values
    // stay.
    st.measure_timer = 0.5f;
    if (listener && origin && course) {
      const double east = origin->x + static_cast<double>(listener->x);
      // North runs against the z axis, hence the minus sign.
      const double north = origin->y - static_cast<double>(listener->z);
      st.trees = measure_trees(*course, east, north);
      st.water = measure_water(*course, east, north);
    }
  }

  // 3. hole change
  if (round) {
    if (!st.seen_hole || st.seen_hole_index != round->hole) {
      // The first hole seen starts at 3 s, where the fade is already over; a later change starts
      // at 0 and plays the dip.
      st.fade_timer = st.seen_hole ? 0.0f : 3.0f;
      if (st.seen_hole && round->hole < round->holes.size()) {
        audio_log(common::format("[ambiance] fondu : trou {}", round->holes[round->hole].number));
      }
      st.seen_hole = true;
      st.seen_hole_index = round->hole;
    }
  } else {
    st.seen_hole = false;
  }
  st.fade_timer += dt;

  // 4-6. factors
  const float fade = fade_factor(st.fade_timer);
  const float target_duck = voice->active ? 0.45f : 1.0f;
  // Closes part of the gap per frame: with dt 0.1 and a voice starting, duck goes from 1 to 0.78
  // on its way to 0.45.
  st.duck += std::min(4.0f * dt, 1.0f) * (target_duck - st.duck);
  const float wind_speed = wind ? static_cast<float>(wind->speed) : 0.0f;
  AmbInputs in;
  in.hour = settings->hour;
  in.temperature_c = settings->temperature_c;
  in.w = std::clamp(wind_speed / 10.0f, 0.0f, 1.0f);
  in.trees = st.trees;
  in.water = st.water;
  in.clock = st.clock;
  in.has_course = static_cast<bool>(course);
  in.latitude = course ? course->package.frame.origin_lat : 0.0;
  in.practice = mode && mode->range();
  in.in_round = course && round;
  const float master = settings->volume * settings->sound.ambience;

  // 7-8. layers
  std::string summary;
  for (auto [layer, sink] : layers) {
    const float target = layer_target(layer.read().kind, in);
    // Levels move slowly, by 8% of the gap at dt 0.1. Master, fade and ducking are applied to the
    // sink below and not stored in the level, so they act without this delay.
    layer->level += (target - layer.read().level) * std::min(0.8f * dt, 1.0f);
    if (sink) sink->volume = layer.read().level * master * fade * st.duck;
    if (!summary.empty()) summary += ' ';
    summary += common::format("{}={:.2}", amb_kind_name(layer.read().kind), static_cast<double>(layer.read().level));
  }

  // 9. log
  st.log_timer -= dt;
  if (st.log_timer <= 0.0f && in.in_round) {
    st.log_timer = 10.0f;
    audio_log(common::format("[ambiance] {} (vent {:.1} m/s, arbres {:.2}, eau {:.2}, {:.0} h, voix {:.2})", summary,
                             static_cast<double>(wind_speed), static_cast<double>(st.trees),
                             static_cast<double>(st.water), static_cast<double>(in.hour),
                             static_cast<double>(st.duck)));
  }

  // 10. one-shots
  if (!bank || !listener || !in.in_round || !(master > 0.0f)) return;
  SoundBank& b = bank.bypass_change_detection();
  AudioRng& r = *rng;
  const float gain = fade * master * st.duck;
  const bool day = amb_daytime(in.hour);
  st.bird_timer -= dt;
  if (st.bird_timer <= 0.0f) {
    // The wait grows with wind and is four times longer at night, when no bird is played. By day,
    // a draw of 0.5 with w 0.5 gives 5.75 × 1.75, about 10 s.
    st.bird_timer = (2.5f + 6.5f * r.next()) * (day ? 1.0f : 4.0f) * (1.0f + 1.5f * in.w);
    if (day) {
      const float d = r.range(12.0f, 45.0f);
      const float h = r.range(3.0f, 10.0f);
      const float v = r.range(0.25f, 0.6f);
      spawn_ambient_oneshot(commands, b, r, *listener, gain, "amb/bird", d, h, v);
    }
  }
  for (std::size_t i = 0; i < rare_shots.size(); ++i) {
    const OneShot& shot = rare_shots[i];
    float& timer = st.timers[i];
    // Exactly 0 marks a timer not drawn yet. The first wait is drawn from a lower range than later
    // ones: 27 to 144 s for the mower, then 90 to 240 s.
    if (timer == 0.0f) timer = r.range(0.3f * shot.lo, 0.6f * shot.hi);
    timer -= dt;
    if (timer <= 0.0f) {
      // The timer is drawn again even if the hour or a missing sound forbids playing, so the next
      // try comes after a full interval and not on the next frame.
      timer = r.range(shot.lo, shot.hi);
      if (in.hour >= shot.from_hour && in.hour < shot.to_hour && b.find(shot.key)) {
        const float v = r.range(0.25f, 0.4f);
        spawn_ambient_oneshot(commands, b, r, *listener, gain, shot.key, 150.0f, 30.0f, v);
      }
    }
  }
}

}  // namespace quorvane::audio
