// The in-round keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/play/keyboard.hpp"
#include "quorvane/play/tests/test_util.hpp"

namespace quorvane {
namespace {

// Holds everything a key press may change, so a test can set up any state and read it back. The
// round must be declared before the aim, because members are initialised in that order and the aim
// is computed from the round.
struct KeyboardFixture : ::testing::Test {
  RoundRes round = testing::fixture_round();
  Aim aim = testing::aim_at_pin(round, 5);
  ShotState state;
  Oc oc;
  CamMode cam_mode = CamMode::Auto;
  CamState cam;
  UiFlags flags;
  Toasts toasts;
  Settings settings;
  Rng rng;
  ActionQueue queue;
  ClubTable clubs = testing::default_clubs();
  PlayOnline* online = nullptr;

  // The context is rebuilt on each press, so a change to the camera mode or the online pointer
  // counts from the next press. dt matters for held keys such as the arrows, which turn by an
  // angle per second.
  void press(const KeyPresses& keys, float dt = 0.1f) {
    KeyboardContext ctx{round, aim,   state, oc,   cam_mode,          &cam,   flags, toasts,
                        settings, rng, queue, testing::fixture(), clubs, Mode{}, online};
    keyboard_step(keys, dt, ctx);
  }
};

TEST_F(KeyboardFixture, AnimationSpeedDoublesAndHalvesWithinBounds) {
  KeyPresses faster;
  faster.faster = true;
  // Doubling from 1 gives 2, 4 and 8 in three presses; the fourth would give 16 and is held at 8.
  for (int i = 0; i < 3; ++i) press(faster);
  EXPECT_EQ(settings.anim_speed, 8.0f);
  press(faster);
  EXPECT_EQ(settings.anim_speed, 8.0f);
  KeyPresses slower;
  slower.slower = true;
  // Starts on the lower bound, where halving would give 0.125.
  settings.anim_speed = 0.25f;
  press(slower);
  EXPECT_EQ(settings.anim_speed, 0.25f);
}

TEST_F(KeyboardFixture, FreeCameraBlocksAimingButNotReplaysOrWindows) {
  cam_mode = CamMode::Free;
  const Aim before = aim;
  KeyPresses keys;
  // All keys go down in one frame, so a single step shows which of them get through: the aim and
  // the pending shot must not change, while two replay actions and the scorecard must.
  keys.left = keys.q = keys.r = keys.x = keys.space = keys.m = keys.b = keys.tab = true;
  press(keys);
  EXPECT_EQ(aim, before);
  EXPECT_FALSE(state.pending);
  EXPECT_TRUE(flags.scorecard);
  ASSERT_EQ(queue.list.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<action::Quorvane>(queue.list[0]));
  EXPECT_TRUE(std::holds_alternative<action::Rehit>(queue.list[1]));
}

TEST_F(KeyboardFixture, SpaceShootsBetweenShotsAndSkipsAFlight) {
  KeyPresses space;
  space.space = true;
  press(space);
  ASSERT_TRUE(state.pending);
  // An empty lm marks a shot that did not come from a launch monitor.
  EXPECT_FALSE(state.pending->lm);
  EXPECT_TRUE(rng.seeded);

  // No system runs here to turn the pending launch into a flight, so the test does both halves by
  // hand.
  state.pending.reset();
  state.flight = Flight{};
  press(space);
  EXPECT_FALSE(state.pending);
  // Skipping only sets the clock to infinity. The flight is still there and is finished by the
  // next playback step.
  EXPECT_TRUE(std::isinf(state.flight->clock));

  flags.keyboard_captured = true;
  // Without a flight, space would normally shoot; only the captured keyboard prevents it now.
  state.flight.reset();
  press(space);
  EXPECT_FALSE(state.pending);
}

TEST_F(KeyboardFixture, ArrowsTurnAndClubsCycleThroughThePutter) {
  KeyPresses left;
  left.left = true;
  press(left, 0.1f);
  const double turned = std::atan2(aim.dir[1], aim.dir[0]);
  const Aim start = testing::aim_at_pin(round, 5);
  // Left turns anticlockwise at 1.5 rad/s, so 0.1 s gives 0.15 rad. The remainder folds the
  // difference into the range from -pi to pi, otherwise a turn across the atan2 jump would be off
  // by a full circle.
  EXPECT_NEAR(std::remainder(turned - std::atan2(start.dir[1], start.dir[0]), 2 * M_PI), 0.15, 1e-6);
  left.right = true;  // both cancel out
  const Aim held = aim;
  press(left);
  EXPECT_EQ(aim.dir, held.dir);

  // 26 is the last stop of the cycle: next wraps to the first row of the table, and previous from
  // there returns to 26.
  aim.club = 26;
  KeyPresses next;
  next.e = true;
  press(next);
  EXPECT_EQ(aim.club, clubs.rows.front().club);  // wraps to the longest club
  EXPECT_TRUE(aim.manual_club);
  KeyPresses prev;
  prev.q = true;
  press(prev);
  EXPECT_EQ(aim.club, 26);
}

TEST_F(KeyboardFixture, OnlineRulesForReplays) {
  PlayOnline net;
  net.game_running = true;
  net.my_id = 1;
  // The current player belongs to this client, but the last move was made by client 2, so the
  // replay is refused with a toast and nothing is queued.
  net.owners = {1};
  net.last_mover = 2;
  online = &net;
  KeyPresses m;
  m.m = true;
  press(m);
  EXPECT_TRUE(queue.list.empty());
  EXPECT_EQ(toasts.list.back().text, "Seul le joueur qui vient de jouer peut demander un mulligan");
  // It is still this client's turn; the shot is held back only because its previous move has not
  // come back yet.
  net.awaiting_echo = true;
  KeyPresses space;
  space.space = true;
  press(space);
  EXPECT_FALSE(state.pending);
}

}  // namespace
}  // namespace quorvane
