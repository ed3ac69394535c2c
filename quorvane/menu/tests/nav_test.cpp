// Menu navigation: one-frame flags, the priority among held directions and
// the keyboard-style repeat.
#include "quorvane/menu/nav.hpp"

#include <gtest/gtest.h>

namespace quorvane::menu {
namespace {

// Input with a single direction held; `just` marks the frame in which it was pressed.
NavInput held(NavDir d, bool just = false) {
  NavInput in;
  in.held[static_cast<int>(d)] = true;
  in.just[static_cast<int>(d)] = just;
  return in;
}

// The press frame passes no time, then 60 frames of 1/60 s make one second. The eight moves are
// the one at the press plus seven repeats.
TEST(MenuNavInput, HoldingDownForOneSecondRepeatsEightTimes) {
  MenuNav nav;
  int moves = 0;
  for (int frame = 0; frame <= 60; ++frame) {
    step_nav(nav, held(NavDir::Down, frame == 0), frame == 0 ? 0.0f : 1.0f / 60.0f);
    if (nav.down) ++moves;
    EXPECT_FALSE(nav.up || nav.left || nav.right);
  }
  EXPECT_EQ(moves, 8);
  // A release must also forget the held direction, so that the next press counts as a new one.
  step_nav(nav, NavInput{}, 1.0f / 60.0f);
  EXPECT_FALSE(nav.held.has_value());
  EXPECT_FALSE(nav.down);
}

TEST(MenuNavInput, UpHasPriorityAndAChangeOfDirectionFiresAtOnce) {
  MenuNav nav;
  step_nav(nav, held(NavDir::Down, true), 0.016f);
  EXPECT_TRUE(nav.down);
  step_nav(nav, held(NavDir::Down), 0.016f);
  EXPECT_FALSE(nav.down);
  // Down is still held from before, yet Up at index 0 takes over. When Up goes, Down fires without
  // its `just` flag, because the direction differs from the one remembered.
  NavInput both = held(NavDir::Down);
  both.held[0] = both.just[0] = true;
  step_nav(nav, both, 0.016f);
  EXPECT_TRUE(nav.up);
  EXPECT_FALSE(nav.down);
  step_nav(nav, held(NavDir::Down), 0.016f);  // Up released: Down fires again
  EXPECT_TRUE(nav.down);
}

// Right is set only in `just`, not in `held`, and still fires beside Up in the same step.
TEST(MenuNavInput, ConfirmBackAndAJustPressedSecondDirection) {
  MenuNav nav;
  NavInput in = held(NavDir::Up, true);
  in.just[3] = true;  // Right just pressed on another device
  in.confirm = in.back = true;
  step_nav(nav, in, 0.016f);
  EXPECT_TRUE(nav.up && nav.right && nav.confirm && nav.back);
  // The flags last a single step: empty input clears them all.
  step_nav(nav, NavInput{}, 0.016f);
  EXPECT_FALSE(nav.confirm || nav.back || nav.up || nav.right);
}

// The comparison is strict, so 0.6 itself does nothing and 0.61 counts as Up.
TEST(MenuNavInput, TheStickActsPastItsThresholdOnly) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.init_resource<MenuNav>();
  app.add_systems(engine::Update, nav_input);
  engine::Gamepad pad;
  pad.set_axis(engine::GamepadAxis::LeftStickY, 0.6f);
  const engine::Entity e = app.world().spawn(pad);
  app.update();
  EXPECT_FALSE(app.world().resource<MenuNav>().up);
  app.world().get_mut<engine::Gamepad>(e)->set_axis(engine::GamepadAxis::LeftStickY, 0.61f);
  app.update();
  EXPECT_TRUE(app.world().resource<MenuNav>().up);
  // Enter and the South button in one frame: one confirm.
  app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::Enter);
  app.world().get_mut<engine::Gamepad>(e)->buttons.press(engine::GamepadButton::South);
  app.update();
  EXPECT_TRUE(app.world().resource<MenuNav>().confirm);
}

}  // namespace
}  // namespace quorvane::menu
