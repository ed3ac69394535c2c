// Menu navigation without the mouse: the arrow keys, Enter and Escape, or
// any gamepad, turned into one-frame flags with a keyboard-style repeat
// for a held direction. The pages only read the flags; the menu script
// writes them to play its words.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/ecs.hpp"

namespace quorvane::menu {

// Numeric order is the priority order among held directions.
enum class NavDir : std::uint8_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// Resource.
struct MenuNav {
  std::optional<std::pair<NavDir, float>> held;  // direction held at the last run, for how long
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool confirm = false;
  bool back = false;

  void clear_flags() { up = down = left = right = confirm = back = false; }
  void clear_directions() { up = down = left = right = false; }
};

inline constexpr float nav_repeat_delay = 0.35f;
inline constexpr float nav_repeat_interval = 0.09f;
inline constexpr float nav_stick_threshold = 0.6f;

// One frame's raw state gathered from every device.
struct NavInput {
  bool held[4] = {false, false, false, false};  // by NavDir
  bool just[4] = {false, false, false, false};
  bool confirm = false;
  bool back = false;
};

// Reads the keyboard and every gamepad into `NavInput`.
NavInput gather_nav_input(const engine::ButtonInput<engine::KeyCode>* keys,
                          engine::Query<const engine::Gamepad>& pads);

// The flags of one run from the raw state and the frame's delta time.
void step_nav(MenuNav& nav, const NavInput& in, float dt);

// System, every frame of the menu.
void nav_input(engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
               engine::Query<const engine::Gamepad> pads, engine::Res<engine::Time> time,
               engine::ResMut<MenuNav> nav);

}  // namespace quorvane::menu
