// The sounds of play and movement: strike, tree, flagstick, landing, cup and
// splash of the shot in progress with the ball's rolling loop, the
// footsteps of a trip, the golf cart's engine, and the scripted movement
// test. Also the sound plugin that registers the whole audio side.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "engine/gfx/camera.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/travel/control.hpp"

namespace quorvane::audio {

// Written by travel: one footstep (message) and the cart engine (resource).
using travel::CartEngine;
using travel::TravelSound;

// Cadence footsteps (resource), driven by the movement test.
struct Footsteps {
  float speed = 1.4f;    // m/s
  float cadence = 1.0f;  // step-rate factor
  std::uint8_t surface = 0;  // SoundSurface
  bool active = false;
};

// Ears of a 3-D camera, in the camera's frame. The engine's output has no
// positional mixing: the ambience reads the listener's place and computes
// the distance attenuation itself.
struct SpatialListener {
  glm::vec3 left_ear{-0.15f, 0.0f, 0.0f};
  glm::vec3 right_ear{0.15f, 0.0f, 0.0f};
};

// --- pure rules ---------------------------------------------------------------

struct StrikeClass {
  std::uint8_t club_class = 1;  // 0 driver, 1 iron, 2 wedge, 3 putt
  double reference_speed = 52.0;  // m/s
};
// By club index (outside the 27 codes: iron); any putt is class 3.
StrikeClass strike_class(std::uint8_t club, bool putt);
// clamp(ball speed / reference speed, 0.05, 1).
float strike_strength(double ball_speed, const StrikeClass& c);
// min(max(carry/120, 0.4), 1) x min(max(descent/50, 0.3), 1).
float landing_strength(double carry, double descent_deg);
// The landing sound's surface for the lie at the first landing.
SoundSurface landing_surface(Lie lie);
// Footstep key by surface-map code (travel) and by SoundSurface (cadence).
std::string_view foot_key_by_code(std::uint8_t code);
std::string_view foot_key_by_surface(std::uint8_t surface);
// Base interval between cadence steps, before the jitter.
float step_interval(float speed, float cadence);
// Engine loop at cart speed v (reverse counts as 0): playback rate, and the
// volume before the key gain and master.
float motor_speed(float v);
float motor_level(float v);

// --- shot sounds --------------------------------------------------------------

struct ShotSoundsState {
  bool tracking = false;
  std::uint64_t fingerprint[3] = {0, 0, 0};
  bool prev_valid = false;
  Point3 prev_pos{};
  double prev_clock = 0.0;
  double tree_cooldown = 0.0;
  std::uint8_t end_kind = 0;  // 0 rest, 1 holed, 2 water, 3 out of bounds
  bool putt = false, landed = false, flag_hit = false, water_first = false;
  float roll_level = 0.0f;
  std::optional<engine::Entity> roll_entity;
};

void shot_sounds(engine::Commands commands, engine::Res<ShotState> shots, engine::OptRes<Course> course,
                 engine::OptRes<RoundRes> round, engine::Res<Settings> settings, engine::OptResMut<SoundBank> bank,
                 engine::ResMut<AudioRng> rng, engine::Query<engine::PlaybackSettings> sinks,
                 engine::MessageWriter<PlaySfx> sfx, engine::Local<ShotSoundsState> st);

// --- footsteps and cart -------------------------------------------------------

void travel_steps(engine::Commands commands, engine::MessageReader<TravelSound> steps,
                  engine::Res<Settings> settings, engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng);

struct MovementTestState {
  std::optional<double> started;  // elapsed time of the first frame
};
// The scripted walk and drive at `t` seconds into the test.
void movement_test_at(double t, Footsteps& steps, CartEngine& cart);
// Runs only with a course and QUORVANE_AUDIO_TEST=deplacement.
void movement_test(engine::Res<engine::Time> time, engine::OptRes<Course> course, engine::ResMut<Footsteps> steps,
                   engine::ResMut<CartEngine> cart, engine::Local<MovementTestState> st);

struct MovementState {
  float step_timer = 0.0f;
  float bump_cooldown = 0.0f;
  float prev_speed = 0.0f;
  bool motor_on = false;
  std::optional<engine::Entity> motor_entity;
};

void movement_sounds(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
                     engine::Res<Footsteps> steps, engine::Res<CartEngine> cart, engine::OptResMut<SoundBank> bank,
                     engine::ResMut<AudioRng> rng, engine::Query<engine::PlaybackSettings> sinks,
                     engine::Local<MovementState> st);

// Gives every 3-D camera without one a listener (ears 0.15 m left and right).
void ensure_listener(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<engine::Camera3d>, engine::Without<SpatialListener>>
                         cameras);

// Registers the sound messages, resources and systems. The shot sounds run
// after `play::animate_shot` when the play systems are in the app.
struct SoundPlugin {
  void build(engine::App& app);
};

}  // namespace quorvane::audio
