/*
 * Turns the state of a shot, of walking and of the cart into sounds. The pure functions at the top
 * map numbers to keys, volumes and rates, and the per-frame systems below call them. shot_sounds
 * writes its one-off sounds as PlaySfx messages but runs the ball's rolling loop itself;
 * travel_steps and movement_sounds call play_sound_key directly. shot_sounds and movement_sounds
 * detect changes by comparing the present frame with values kept in their Local state, so those
 * values are stored only after they have been used. SoundPlugin::build sets the order in which the
 * systems run.
 */
#include "quorvane/audio/systems.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "quorvane/audio/ambience.hpp"
#include "quorvane/audio/play.hpp"
#include "quorvane/play/playback.hpp"

namespace quorvane::audio {

// --- pure rules ---------------------------------------------------------------

StrikeClass strike_class(std::uint8_t club, bool putt) {
  // The putt test comes first, so a putt played with any club, even index 0, gets the putt class
  // and its low reference speed.
  if (putt || club == 26) return {3, 5.0};
  if (club <= 6) return {0, 68.0};
  if (club <= 21) return {1, 52.0};
  if (club <= 25) return {2, 40.0};
  return {1, 52.0};
}

float strike_strength(double ball_speed, const StrikeClass& c) {
  // An iron shot at 39 m/s gives 39 / 52 = 0.75. The lower bound keeps the softest tap from having
  // zero strength.
  return static_cast<float>(std::clamp(ball_speed / c.reference_speed, 0.05, 1.0));
}

float landing_strength(double carry, double descent_deg) {
  // Each factor has its own floor, so the product never falls below 0.4 * 0.3 = 0.12. A carry of
  // 60 with a descent of 25 gives 0.5 * 0.5 = 0.25.
  const double a = std::min(std::max(carry / 120.0, 0.4), 1.0);
  const double b = std::min(std::max(descent_deg / 50.0, 0.3), 1.0);
  return static_cast<float>(a * b);
}

SoundSurface landing_surface(Lie lie) {
  // Water has no case here: shot_sounds picks that surface itself before it would call this
  // function.
  switch (lie) {
    case Lie::Rough: return SoundSurface::Rough;
    case Lie::Fringe:
    case Lie::Green: return SoundSurface::Green;
    case Lie::Bunker: return SoundSurface::Bunker;
    case Lie::Woods: return SoundSurface::Tree;
    case Lie::Cartpath: return SoundSurface::Path;
    default: return SoundSurface::Fairway;
  }
}

std::string_view foot_key_by_code(std::uint8_t code) {
  // These codes are numbered differently from the surfaces in foot_key_by_surface: 5 means sand
  // here but rough there, so the two switches can't be merged.
  switch (code) {
    case 0:
    case 1:
    case 9: return "foot/rough";
    case 5: return "foot/sand";
    case 7:
    case 10: return "foot/path";
    default: return "foot/grass";
  }
}

std::string_view foot_key_by_surface(std::uint8_t surface) {
  switch (surface) {
    case 1:
    case 5: return "foot/rough";
    case 3: return "foot/sand";
    case 4: return "foot/path";
    default: return "foot/grass";
  }
}

float step_interval(float speed, float cadence) {
  // The inner floors prevent a division by zero, and the clamp bounds the result. Speed 1.4 at
  // cadence 1 gives about 0.54 s; speed 0 gives 0.75 / 0.3 = 2.5, cut to 1.2 s.
  return std::clamp(0.75f / std::max(speed, 0.3f) / std::max(cadence, 0.2f), 0.22f, 1.2f);
}

// Rate and level both rise linearly up to v = 7 and then stay flat. At v = 3.5 they are 1.10 and
// 0.55.
float motor_speed(float v) { return 0.75f + 0.7f * std::min(std::max(v, 0.0f) / 7.0f, 1.0f); }
float motor_level(float v) { return 0.25f + 0.6f * std::min(std::max(v, 0.0f) / 7.0f, 1.0f); }

namespace {

engine::PlaybackSettings once_mode() { return {engine::PlaybackMode::Once, 1.0f, 1.0f}; }
engine::PlaybackSettings loop_mode() { return {engine::PlaybackMode::Loop, 1.0f, 1.0f}; }

float master_sfx(const Settings& s) { return s.volume * s.sound.sfx; }

// The raw bit pattern allows XOR and exact comparison when shot_sounds builds its fingerprint of a
// flight.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Where the ball is at playback time u (u already capped at the last point).
Point3 ball_at(const ballflight::SimResult& r, double u) {
  // Interpolates linearly between the two points around u. The intervals exclude their end, so u
  // equal to the last time matches none of them and gives final_position, as does an empty
  // trajectory.
  const auto& pts = r.trajectory;
  const Point3 final_pos{r.final_position.x, r.final_position.y, r.final_position.z};
  if (pts.empty()) return final_pos;
  if (u < pts.front().time) return {pts.front().x, pts.front().y, pts.front().z};
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto& a = pts[i];
    const auto& b = pts[i + 1];
    if (u >= a.time && u < b.time) {
      const double f = std::clamp((u - a.time) / std::max(b.time - a.time, 1e-9), 0.0, 1.0);
      return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    }
  }
  return final_pos;
}

// Whether the segment a-b passes the pin in the flagstick's height band.
bool clips_flag(const Point3& a, const Point3& b, const Point3& pin) {
  // Finds the point of the segment nearest the pin in plan, then checks the ball's height there.
  // From (0,0,1) to (2,0,2) with the pin at (1,0.05,0), w is 0.5, d is 0.05 and above is 1.5, so
  // it counts as a hit.
  const double sx = b[0] - a[0], sy = b[1] - a[1];
  const double len2 = sx * sx + sy * sy;
  double w = 0.0;
  // A segment with almost no plan length keeps w at 0, which tests point a alone and avoids
  // dividing by zero.
  if (len2 >= 1e-12) w = std::clamp(((pin[0] - a[0]) * sx + (pin[1] - a[1]) * sy) / len2, 0.0, 1.0);
  const double px = a[0] + sx * w, py = a[1] + sy * w;
  const double d = std::hypot(pin[0] - px, pin[1] - py);
  const double above = a[2] + (b[2] - a[2]) * w - pin[2];
  return d < 0.07 && above >= 0.1 && above < 2.2;
}

void forget_roll(engine::Commands& commands, ShotSoundsState& st) {
  // The handle is cleared along with the despawn, so a repeated call does nothing. shot_sounds
  // relies on this when it calls here on every frame without a flight.
  if (st.roll_entity) commands.despawn(*st.roll_entity);
  st.roll_entity.reset();
}

}  // namespace

// --- shot sounds --------------------------------------------------------------

void shot_sounds(engine::Commands commands, engine::Res<ShotState> shots, engine::OptRes<Course> course,
                 engine::OptRes<RoundRes> round, engine::Res<Settings> settings, engine::OptResMut<SoundBank> bank,
                 engine::ResMut<AudioRng> rng, engine::Query<engine::PlaybackSettings> sinks,
                 engine::MessageWriter<PlaySfx> sfx, engine::Local<ShotSoundsState> local) {
  ShotSoundsState& st = *local;
  // Without a valid hole the shot is dropped silently: clearing tracking here means no cup or
  // splash sound follows later.
  if (!course || !round || round->hole >= round->holes.size()) {
    st.tracking = false;
    forget_roll(commands, st);
    return;
  }
  if (!shots->flight) {
    // The flight has just gone, so its end sound is due. Clearing tracking makes it play once
    // only.
    if (st.tracking) {
      st.tracking = false;
      if (st.end_kind == 1) {
        sfx.write(PlaySfx::of(SfxKind::Cup));
      } else if (st.end_kind == 2 && (st.putt || !st.water_first)) {
        sfx.write(PlaySfx::land(SoundSurface::Water, 0.6f));
      }
    }
    forget_roll(commands, st);
    return;
  }

  const Flight& fl = *shots->flight;
  const ballflight::SimResult& r = fl.result;
  // Identifies the flight by value, so a new shot is noticed even if no frame without a flight
  // came between the two.
  const std::uint64_t print[3] = {bits(fl.from[0]) ^ bits(fl.from[1]),
                                  bits(r.final_position.x) ^ bits(r.final_position.y), bits(r.flight_time)};
  if (!st.tracking || !std::equal(print, print + 3, st.fingerprint)) {
    forget_roll(commands, st);
    st.tracking = true;
    std::copy(print, print + 3, st.fingerprint);
    // Keeps the first frame from testing a segment that joins the previous shot's last position to
    // the new start.
    st.prev_valid = false;
    st.end_kind = static_cast<std::uint8_t>(fl.end.index());
    st.tree_cooldown = 0.0;
    st.roll_level = 0.0f;
    st.putt = fl.shot.putt;
    // A putt counts as landed from the start, which rules out tree and landing sounds and lets the
    // rolling loop begin at once.
    st.landed = st.putt;
    st.flag_hit = false;
    st.water_first = st.end_kind == 2 && r.first_landing && std::abs(r.end_point.x - r.first_landing->x) <= 1.0 &&
                     std::abs(r.end_point.y - r.first_landing->y) <= 1.0;
    const StrikeClass c = strike_class(fl.shot.club, fl.shot.putt);
    sfx.write(PlaySfx::strike(c.club_class, strike_strength(fl.shot.launch.ball_speed, c)));
  }

  const double c = fl.clock;
  const double last_time = r.trajectory.empty() ? c : r.trajectory.back().time;
  const double u = std::min(c, last_time);
  const Point3 pos = ball_at(r, u);
  // Measured on the flight's own clock, not in frame time. The floor keeps the rolling speed from
  // dividing by zero when the clock stands still.
  const double dt = std::max(u - st.prev_clock, 1e-6);
  st.tree_cooldown -= dt;

  if (st.prev_valid) {
    if (st.tree_cooldown <= 0.0 && !st.landed) {
      const ballflight::Vec3 a{st.prev_pos[0], st.prev_pos[1], st.prev_pos[2]};
      const ballflight::Vec3 b{pos[0], pos[1], pos[2]};
      // Testing the whole path since the last frame catches a tree that a fast ball would
      // otherwise pass between two frames.
      if (course->tree_on_segment(a, b)) {
        st.tree_cooldown = 0.6;
        sfx.write(PlaySfx::of(SfxKind::Tree));
      }
    }
    if (!st.flag_hit && !st.putt && clips_flag(st.prev_pos, pos, round->holes[round->hole].pin)) {
      st.flag_hit = true;
      sfx.write(PlaySfx::of(SfxKind::Flag));
    }
  }

  if (!st.landed && c >= r.flight_time) {
    // Set even when there is no first landing, so that case stays silent but still ends the tree
    // tests and allows rolling.
    st.landed = true;
    if (r.first_landing) {
      const SoundSurface surface = st.water_first
                                       ? SoundSurface::Water
                                       : landing_surface(course->lie_at(r.first_landing->x, r.first_landing->y));
      sfx.write(PlaySfx::land(surface, landing_strength(r.carry, r.descent_deg)));
    }
  }

  if (bank && st.prev_valid) {
    const Lie lie = course->lie_at(pos[0], pos[1]);
    const bool rolling = (lie == Lie::Fringe || lie == Lie::Green) && st.landed && u < last_time &&
                         pos[2] - course->height_at(pos[0], pos[1]) < 0.05;
    float o = 0.0f;
    if (rolling) {
      const double plan = std::hypot(pos[0] - st.prev_pos[0], pos[1] - st.prev_pos[1]);
      // Full level is reached at 2.5 units of plan distance per second; 1.0 per second gives 0.4.
      o = static_cast<float>(std::clamp(plan / dt / 2.5, 0.0, 1.0));
    }
    // Moves 30 percent of the way to the target per frame: from 0 towards 1 it goes 0.3, 0.51,
    // 0.657. This fades the loop in and out instead of switching it.
    st.roll_level += (o - st.roll_level) * 0.3f;
    if (st.roll_entity) {
      if (auto sink = sinks.get(*st.roll_entity)) {
        std::get<0>(*sink)->volume = master_sfx(*settings) * key_base_gain("ball/roll") * st.roll_level;
      }
      // A ball that is still rolling very slowly keeps its loop, so the sound isn't restarted over
      // and over near the threshold.
      if (st.roll_level < 0.02f && !rolling) forget_roll(commands, st);
    } else if (o > 0.08f && has_roll_sound(*bank)) {
      SoundBank& b = bank.bypass_change_detection();
      const float speed = rng->range(0.95f, 1.05f);
      // Starts at volume 0; the branch above raises it on later frames, once the entity has a
      // sink.
      st.roll_entity = play_sound_key(commands, b, *rng, "ball/roll", 0.0f, speed, loop_mode());
    }
  }

  st.prev_pos = pos;
  st.prev_valid = true;
  st.prev_clock = u;
}

// --- footsteps and cart -------------------------------------------------------

void travel_steps(engine::Commands commands, engine::MessageReader<TravelSound> steps,
                  engine::Res<Settings> settings, engine::OptResMut<SoundBank> bank, engine::ResMut<AudioRng> rng) {
  if (!bank) {
    // Drops the waiting steps so that they don't all sound late when a bank appears.
    steps.clear();
    return;
  }
  SoundBank& b = bank.bypass_change_detection();
  const float master = master_sfx(*settings);
  for (const TravelSound& step : steps.read()) {
    const float jitter = rng->range(0.8f, 1.0f);
    const float speed = rng->range(0.95f, 1.05f);
    // A step at speed 1.4 gives 0.6 + 0.4 * 0.7 = 0.88 before master and jitter; from speed 2
    // upwards the factor is 1.
    const float volume = (0.6f + 0.4f * std::min(0.5f * step.speed, 1.0f)) * master * jitter;
    play_sound_key(commands, b, *rng, foot_key_by_code(step.surface), volume, speed, once_mode());
  }
}

void movement_test_at(double t, Footsteps& steps, CartEngine& cart) {
  static constexpr std::uint8_t surfaces[4] = {0, 1, 3, 4};
  steps.active = t < 12.0;
  // Changes surface every 3 s: t = 7 gives index 2, hence surface 3. The two bounds keep the index
  // within 0 to 3 for negative and late times.
  steps.surface = surfaces[std::min(static_cast<int>(std::floor(std::max(t, 0.0) / 3.0)), 3)];
  steps.speed = 1.4f;
  cart.running = t >= 13.0 && t < 26.0;
  double speed = 0.0;
  // Climbs to 6 at t = 17, holds until 22, then loses 4 per second and stands still from 23.5 with
  // the engine running. That drop exceeds the 2.5 which movement_sounds needs for its brake sound.
  if (t < 17.0) speed = std::max(t - 13.0, 0.0) * 1.5;
  else if (t < 22.0) speed = 6.0;
  else speed = std::max(6.0 - 4.0 * (t - 22.0), 0.0);
  cart.speed = static_cast<float>(speed);
}

void movement_test(engine::Res<engine::Time> time, engine::OptRes<Course> course, engine::ResMut<Footsteps> steps,
                   engine::ResMut<CartEngine> cart, engine::Local<MovementTestState> st) {
  if (!course) return;
  const char* value = std::getenv("QUORVANE_AUDIO_TEST");
  if (value == nullptr || std::string_view(value) != "deplacement") return;
  // Comes after the course check, so the script's time zero is the first frame that has a course.
  if (!st->started) st->started = time->elapsed_seconds;
  movement_test_at(time->elapsed_seconds - *st->started, *steps, *cart);
}

void movement_sounds(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
                     engine::Res<Footsteps> steps, engine::Res<CartEngine> cart, engine::OptResMut<SoundBank> bank,
                     engine::ResMut<AudioRng> rng, engine::Query<engine::PlaybackSettings> sinks,
                     engine::Local<MovementState> local) {
  // Returning before any state changes means a cart already running when the bank appears still
  // gets its start sound.
  if (!bank) return;
  MovementState& st = *local;
  SoundBank& b = bank.bypass_change_detection();
  AudioRng& r = *rng;
  const float dt = std::min(time->delta(), 0.1f);
  const float master = master_sfx(*settings);

  // 1. cadence footsteps
  if (steps->active && steps->speed > 0.15f) {
    st.step_timer -= dt;
    if (st.step_timer <= 0.0f) {
      const float interval = step_interval(steps->speed, steps->cadence);
      st.step_timer = interval * r.range(0.94f, 1.06f);
      const float jitter = r.range(0.8f, 1.0f);
      const float speed = r.range(0.95f, 1.05f);
      const float volume = (0.6f + 0.4f * std::min(0.5f * steps->speed, 1.0f)) * master * jitter;
      play_sound_key(commands, b, r, foot_key_by_surface(steps->surface), volume, speed, once_mode());
    }
  } else {
    // Rearming the timer while idle makes the first step of the next walk come 0.05 s after it
    // begins.
    st.step_timer = 0.05f;
  }

  // 2. engine start and stop
  st.bump_cooldown -= dt;
  // motor_on still holds the previous frame's value, so this branch and the next each run only on
  // a change.
  if (cart->running && !st.motor_on) {
    play_sound_key(commands, b, r, "cart/start", master, 1.0f, once_mode());
    st.motor_entity = play_sound_key(commands, b, r, "cart/motor", 0.0f, 0.8f, loop_mode());
  } else if (!cart->running && st.motor_on) {
    if (st.motor_entity) commands.despawn(*st.motor_entity);
    st.motor_entity.reset();
    audio_log("[son] voiturette arrêtée");
  }

  // 3. engine loop
  const float v = std::max(cart->speed, 0.0f);
  if (st.motor_entity) {
    if (auto sink = sinks.get(*st.motor_entity)) {
      auto settings_of_loop = std::get<0>(*sink);
      settings_of_loop->speed = motor_speed(v);
      // The key's gain must be multiplied in here because this write replaces the loop's whole
      // volume.
      settings_of_loop->volume = motor_level(v) * key_base_gain("cart/motor") * master;
    }
  }

  // 4. braking and bumps
  if (cart->running) {
    // Slowing from 5 to 4.6 within 0.1 s is a rate of 4, above 2.5, so the brake sounds. The
    // cooldown stops one long braking from repeating it for 2 s.
    if (st.prev_speed > 2.0f && (st.prev_speed - v) / std::max(dt, 0.001f) > 2.5f && st.bump_cooldown <= 0.0f) {
      st.bump_cooldown = 2.0f;
      const float speed = r.range(0.95f, 1.05f);
      play_sound_key(commands, b, r, "cart/brake", std::min(0.5f + 0.1f * st.prev_speed, 1.0f) * master, speed,
                     once_mode());
    }
    if (v > 1.5f) {
      const float u = r.next();
      // The chance grows with the distance covered in the frame, which averages one bump per 14
      // units travelled at any frame rate.
      if (dt * v / 14.0f > u) {
        const float volume = r.range(0.25f, 0.5f) * master;
        const float speed = r.range(0.9f, 1.1f);
        play_sound_key(commands, b, r, "cart/bump", volume, speed, once_mode());
      }
    }
  }

  // 5.
  st.motor_on = cart->running;
  st.prev_speed = v;
}

void ensure_listener(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<engine::Camera3d>, engine::Without<SpatialListener>>
                         cameras) {
  for (auto e : cameras) commands.entity(e).insert(SpatialListener{});
}

// --- plugin -------------------------------------------------------------------

void SoundPlugin::build(engine::App& app) {
  using namespace engine;
  app.add_message<PlaySfx>().add_message<TravelSound>();
  // A generator inserted before the plugin is kept, so an app can supply its own seed.
  if (!app.world().try_resource<AudioRng>()) app.insert_resource(AudioRng::from_clock());
  app.init_resource<VoiceActive>();
  app.init_resource<Footsteps>();
  app.init_resource<CartEngine>();
  app.add_systems(Startup, chain(setup_sounds, spawn_ambience));
  // The script writes its values first, so movement_sounds uses them in the same frame.
  app.add_systems(Update, chain(movement_test, movement_sounds));
  app.add_systems(Update, group(ensure_listener, ambience, travel_steps));
  app.add_systems(Update, chain(shot_sounds, play_sounds).after(play::animate_shot));
}

}  // namespace quorvane::audio
