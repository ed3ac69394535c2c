/*
 * Turns the raw state of keyboard and gamepads into the one-frame flags of `MenuNav`. `nav_input`
 * gathers the devices into one `NavInput`; `step_nav` then clears the flags and sets this frame's,
 * keeping in `MenuNav::held` the followed direction and its time from run to run. The direction
 * arrays share one index, the `NavDir` value, so they must all stay in the order up, down, left,
 * right.
 */
#include "quorvane/menu/nav.hpp"

#include <cmath>

namespace quorvane::menu {

namespace {

constexpr engine::KeyCode arrow_keys[4] = {engine::KeyCode::ArrowUp, engine::KeyCode::ArrowDown,
                                           engine::KeyCode::ArrowLeft, engine::KeyCode::ArrowRight};
constexpr engine::GamepadButton dpad[4] = {engine::GamepadButton::DPadUp, engine::GamepadButton::DPadDown,
                                           engine::GamepadButton::DPadLeft, engine::GamepadButton::DPadRight};

bool& flag(MenuNav& nav, std::size_t dir) {
  switch (dir) {
    case 0: return nav.up;
    case 1: return nav.down;
    case 2: return nav.left;
    default: return nav.right;
  }
}

}  // namespace

NavInput gather_nav_input(const engine::ButtonInput<engine::KeyCode>* keys,
                          engine::Query<const engine::Gamepad>& pads) {
  NavInput in;
  if (keys) {
    for (std::size_t d = 0; d < 4; ++d) {
      in.held[d] = keys->pressed(arrow_keys[d]);
      in.just[d] = keys->just_pressed(arrow_keys[d]);
    }
    in.confirm = keys->just_pressed(engine::KeyCode::Enter) || keys->just_pressed(engine::KeyCode::NumpadEnter);
    in.back = keys->just_pressed(engine::KeyCode::Escape);
  }
  for (const engine::Gamepad& pad : pads) {
    const glm::vec2 stick = pad.left_stick();
    const float x = std::isnan(stick.x) ? 0.0f : stick.x;
    const float y = std::isnan(stick.y) ? 0.0f : stick.y;
    const bool stick_dir[4] = {y > nav_stick_threshold, y < -nav_stick_threshold, x < -nav_stick_threshold,
                               x > nav_stick_threshold};
    // Pads are or-ed onto what is already there, so a released device cannot cancel a held one.
    // The stick adds nothing to `just`: its push fires in `step_nav` as a newly held direction.
    for (std::size_t d = 0; d < 4; ++d) {
      in.held[d] = in.held[d] || pad.pressed(dpad[d]) || stick_dir[d];
      in.just[d] = in.just[d] || pad.just_pressed(dpad[d]);
    }
    in.confirm = in.confirm || pad.just_pressed(engine::GamepadButton::South) ||
                 pad.just_pressed(engine::GamepadButton::Start);
    in.back = in.back || pad.just_pressed(engine::GamepadButton::East) ||
              pad.just_pressed(engine::GamepadButton::Select);
  }
  return in;
}

void step_nav(MenuNav& nav, const NavInput& in, float dt) {
  nav.clear_flags();
  nav.confirm = in.confirm;
  nav.back = in.back;
  std::optional<std::size_t> chosen;
  // The lowest index wins: with up and left both held, up is followed and left does not repeat.
  for (std::size_t d = 0; d < 4 && !chosen; ++d) {
    if (in.held[d]) chosen = d;
  }
  if (!chosen) {
    nav.held.reset();
    for (std::size_t d = 0; d < 4; ++d) flag(nav, d) = in.just[d];
    return;
  }
  const auto dir = static_cast<NavDir>(*chosen);
  bool fired = false;
  float t = 0.0f;
  if (nav.held && nav.held->first == dir) {
    const float t_old = nav.held->second;
    t = t_old + dt;
    // Fires when the time past the delay enters a new interval, so the first repeat comes at 0.35
    // + 0.09 = 0.44 s. Going from 0.43 to 0.45 s lifts the floor from 0 to 1; a long frame that
    // spans several intervals fires once.
    fired = t > nav_repeat_delay &&
            std::floor((t - nav_repeat_delay) / nav_repeat_interval) >
                std::floor(std::max(t_old - nav_repeat_delay, 0.0f) / nav_repeat_interval);
  } else {
    fired = true;
  }
  nav.held = std::pair{dir, t};
  for (std::size_t d = 0; d < 4; ++d) {
    // A direction other than the followed one still gets its flag on a fresh press, and so does
    // the followed one when pressed again on a second device mid-hold.
    flag(nav, d) = (fired && d == *chosen) || (in.just[d] && (d != *chosen || t > 0.0f));
  }
}

void nav_input(engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
               engine::Query<const engine::Gamepad> pads, engine::Res<engine::Time> time,
               engine::ResMut<MenuNav> nav) {
  const NavInput in = gather_nav_input(keys ? &*keys : nullptr, pads);
  step_nav(*nav, in, time->delta());
}

}  // namespace quorvane::menu
