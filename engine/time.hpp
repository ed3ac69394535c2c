#pragma once
// Frame clock.

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/system.hpp"

namespace engine {

class App;

struct Time {
  double delta_seconds = 0.0;    // duration of the frame being run, as the game's clock moves
  double elapsed_seconds = 0.0;  // sum of the deltas so far
  // How long the previous frame really took, never capped: what frame-time
  // reports measure. Equal to `delta_seconds` unless a long real frame was
  // shortened for the game's clock.
  double real_delta_seconds = 0.0;
  std::uint64_t frame = 0;  // frames started so far

  float delta() const { return static_cast<float>(delta_seconds); }
  float real_delta() const { return static_cast<float>(real_delta_seconds); }
  float elapsed() const { return static_cast<float>(elapsed_seconds); }
  void advance(double dt) { advance(dt, dt); }
  void advance(double dt, double real) {
    delta_seconds = dt;
    real_delta_seconds = real;
    elapsed_seconds += dt;
    ++frame;
  }
};

// How the clock moves at each frame start.
struct TimeUpdate {
  enum class Mode { Real, Fixed, Manual };
  Mode mode = Mode::Real;
  double step = 0.0;  // for Fixed

  static TimeUpdate real() { return {}; }
  // Every frame lasts `dt` seconds (tests, captures).
  static TimeUpdate fixed(double dt) { return {Mode::Fixed, dt}; }
  // The engine leaves `Time` alone; the caller sets it.
  static TimeUpdate manual() { return {Mode::Manual, 0.0}; }
};

// The longest step a real frame moves the game's clock: a frame that took
// longer (a stall, a slow software renderer, a window being dragged) moves it
// by this much only, so that animations and the shot's playback slow down
// instead of jumping past what they show.
inline constexpr double max_real_frame_delta = 0.25;

// The clock's step for a real frame that lasted `measured` seconds.
double real_frame_delta(double measured);

// First: advances `Time` by the real frame duration (0 for the first frame,
// at most `max_real_frame_delta`; the uncapped duration is kept as the real
// delta), by the fixed step, or not at all.
void update_time(ResMut<Time> time, Res<TimeUpdate> how,
                 Local<std::optional<std::chrono::steady_clock::time_point>> last);

struct TimePlugin {
  void build(App& app);
};

}  // namespace engine
