// The in-round keys: scorecard and help windows, camera mode, animation
// speed, skipping a flight, replays, concede, pick-up, team choice, aiming,
// club choice and the keyboard's test shot.
#pragma once

#include <array>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {

// The keys of one frame: "pressed this frame", except the arrows and Shift,
// which are held.
struct KeyPresses {
  bool tab = false, f1 = false, cam_cycle = false, faster = false, slower = false, space = false;
  bool m = false, k = false, b = false, x = false, r = false, q = false, e = false;
  bool left = false, right = false, shift = false;
  std::array<bool, 4> digits{};
};

// Letters from the logical keys (either case), the rest from the physical keys.
KeyPresses read_keys(const engine::ButtonInput<engine::KeyCode>& physical,
                     const engine::ButtonInput<engine::Key>& logical);

struct KeyboardContext {
  RoundRes& round;
  Aim& aim;
  ShotState& state;
  Oc& oc;
  CamMode& cam_mode;
  const CamState* cam;  // may be null
  UiFlags& flags;
  Toasts& toasts;
  Settings& settings;
  Rng& rng;
  ActionQueue& queue;
  const Course& course;
  const ClubTable& clubs;
  Mode mode;
  const PlayOnline* online;  // may be null
};

void keyboard_step(const KeyPresses& keys, float dt, KeyboardContext& ctx);

void keyboard(engine::Res<engine::ButtonInput<engine::KeyCode>> physical,
              engine::Res<engine::ButtonInput<engine::Key>> logical, engine::Res<engine::Time> time,
              engine::Res<Course> course, engine::Res<ClubTable> clubs, engine::Res<Mode> mode,
              engine::OptRes<PlayOnline> online, engine::OptRes<CamState> cam, engine::ResMut<RoundRes> round,
              engine::ResMut<Aim> aim, engine::ResMut<ShotState> state, engine::ResMut<Oc> oc,
              engine::ResMut<CamMode> cam_mode, engine::ResMut<UiFlags> flags, engine::ResMut<Toasts> toasts,
              engine::ResMut<Settings> settings, engine::ResMut<Rng> rng, engine::ResMut<ActionQueue> queue);

}  // namespace quorvane::play
