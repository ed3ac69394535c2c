/*
 * Moves the frame clock: `update_time` runs in First and advances `Time` as `TimeUpdate` says,
 * passing measured time through `real_frame_delta`.
 */
#include "engine/time.hpp"

#include "engine/app.hpp"

namespace engine {

double real_frame_delta(double measured) {
  // Negated so that NaN, which fails every comparison, also gives 0.
  if (!(measured > 0.0)) return 0.0;
  return measured < max_real_frame_delta ? measured : max_real_frame_delta;
}

void update_time(ResMut<Time> time, Res<TimeUpdate> how,
                 Local<std::optional<std::chrono::steady_clock::time_point>> last) {
  switch (how->mode) {
    case TimeUpdate::Mode::Real: {
      auto now = std::chrono::steady_clock::now();
      double measured = last->has_value() ? std::chrono::duration<double>(now - **last).count() : 0.0;
      // Needed besides the check in `real_frame_delta`, because this value is also stored
      // uncapped.
      if (!(measured > 0.0)) measured = 0.0;
      *last = now;
      time->advance(real_frame_delta(measured), measured);
      break;
    }
    case TimeUpdate::Mode::Fixed:
      time->advance(how->step);
      break;
    case TimeUpdate::Mode::Manual:
      break;
  }
}

void TimePlugin::build(App& app) {
  app.init_resource<Time>();
  app.init_resource<TimeUpdate>();
  app.add_systems(First, update_time);
}

}  // namespace engine
