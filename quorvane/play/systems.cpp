/*
 * Per-frame upkeep of toasts and wind that avoids marking resources changed when nothing differs.
 */
#include "quorvane/play/systems.hpp"

#include <cstdlib>
#include <vector>

#include "quorvane/files/utc_time.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::inline play {

void tick_toasts(engine::Res<engine::Time> time, engine::ResMut<Toasts> toasts) {
  if (toasts.read().list.empty()) return;
  quorvane::tick_toasts(*toasts, time->delta());
}

void refresh_wind(engine::Res<RoundRes> round, engine::Res<Settings> settings, engine::ResMut<Wind> wind) {
  // Works on a copy, so the resource is written only if the hole's wind differs.
  Wind w = wind.read();
  wind_for_hole(round->hole, *settings, w);
  wind.set_if_neq(w);
}

}  // namespace quorvane::play
