// Clock, input state and log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include <string>
#include <vector>

#include "engine/ecs.hpp"

namespace quorvane_test::scene {
// Four kinds of caller in one namespace: a plain function, a template, a lambda and a function in
// an unnamed namespace. The log test expects the same target from each, so neither the template,
// the lambda nor the unnamed namespace may leave a trace in it.
void frame_stats(const engine::Log& log) { log.info("rendu"); }
template <class T>
void in_template(const engine::Log& log) {
  log.info("modèle");
}
inline auto in_lambda = [](const engine::Log& log) { log.info("fermeture"); };
namespace {
void hidden(const engine::Log& log) { log.info("caché"); }
}  // namespace
}  // namespace quorvane_test::scene

namespace {

using namespace engine;
using ::testing::ElementsAre;

TEST(Time, FixedAndManualSteps) {
  App app;
  app.add_plugins(TimePlugin{});
  // Replaces the default `TimeUpdate`, whose mode is Real. Steps of 0.25 are exact in binary, so
  // four of them add up to 1.0 without rounding.
  app.insert_resource(TimeUpdate::fixed(0.25));
  app.run_frames(4);
  const Time& t = app.world().resource<Time>();
  EXPECT_DOUBLE_EQ(t.delta_seconds, 0.25);
  EXPECT_DOUBLE_EQ(t.elapsed_seconds, 1.0);
  EXPECT_EQ(t.frame, 4u);
  app.insert_resource(TimeUpdate::manual());
  // In Manual mode `update_time` does not touch `Time`, so the value written here must still be
  // there after the update.
  app.world().resource_mut<Time>().delta_seconds = 5.5;
  app.update();
  EXPECT_FLOAT_EQ(app.world().resource<Time>().delta(), 5.5f);
}

TEST(Time, RealClockStartsWithAZeroDelta) {
  App app;
  app.add_plugins(TimePlugin{});
  app.update();
  EXPECT_EQ(app.world().resource<Time>().delta_seconds, 0.0);
  app.update();
  // Not strictly greater: two readings of a steady clock may be equal, and only going backwards is
  // ruled out.
  EXPECT_GE(app.world().resource<Time>().delta_seconds, 0.0);
}

// A frame that really took 300 ms moves the game's clock by the capped
// quarter of a second, while the real delta keeps the whole 300 ms.
TEST(Time, RealDeltaKeepsALongFrameWhole) {
  App app;
  app.add_plugins(TimePlugin{});
  bool slow = false;
  // The sleep happens in Update, after `update_time` has read the clock in First. The second frame
  // is the slow one, but its 300 ms are first measured at the start of the third, which is why
  // three updates run before the check.
  app.add_systems(Update, [&slow](Res<Time>) {
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  app.update();
  slow = true;
  app.update();
  slow = false;
  app.update();
  const Time& t = app.world().resource<Time>();
  EXPECT_EQ(t.delta_seconds, max_real_frame_delta);
  EXPECT_GT(t.real_delta_seconds, 0.3 - 1e-3);
  EXPECT_GT(t.real_delta(), 0.25f);
  app.update();
  EXPECT_LT(app.world().resource<Time>().real_delta_seconds, 0.25);
  // Below the cap `real_frame_delta` returns its argument unchanged, so both deltas are the same
  // double and can be compared exactly.
  EXPECT_EQ(app.world().resource<Time>().real_delta_seconds, app.world().resource<Time>().delta_seconds);
}

// A long real frame moves the game by a quarter of a second at most; a
// clock that goes backwards or is not a number moves it not at all.
TEST(Time, LongRealFramesAreCapped) {
  EXPECT_EQ(real_frame_delta(0.016), 0.016);
  EXPECT_EQ(real_frame_delta(3.0), max_real_frame_delta);
  EXPECT_EQ(real_frame_delta(-1.0), 0.0);
  // NaN fails every comparison, so it must be caught by the test for "not greater than zero".
  EXPECT_EQ(real_frame_delta(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

struct KeySeen {
  std::vector<std::string> events;
};
// Appends one string per frame, also when nothing happened. The order of the tests below fixes the
// order of the words, which the expected strings depend on.
void watch_keys(Res<ButtonInput<KeyCode>> keys, Res<ButtonInput<Key>> logical,
                Res<AccumulatedMouseMotion> motion, Query<const Gamepad> pads, ResMut<KeySeen> seen) {
  std::string e;
  if (keys->pressed(KeyCode::ShiftLeft)) e += "shift ";
  if (keys->just_pressed(KeyCode::KeyC)) e += "c-down ";
  if (keys->just_released(KeyCode::KeyC)) e += "c-up ";
  if (logical->just_pressed(Key::character("h"))) e += "h ";
  if (motion->delta.x != 0) e += "move ";
  for (const Gamepad& p : pads) {
    if (p.just_pressed(GamepadButton::South)) e += "south ";
    if (p.left_stick().x > 0.5f) e += "stick ";
  }
  seen->events.push_back(e);
}

TEST(Input, JustMarksLastOneFrame) {
  App app;
  app.add_plugins(InputPlugin{});
  app.init_resource<KeySeen>();
  app.add_systems(Update, watch_keys);
  auto& w = app.world();
  Entity pad = w.spawn(Gamepad{});

  // Input is written between updates, so the marks have to survive until the next Update and be
  // gone by the one after.
  w.resource_mut<ButtonInput<KeyCode>>().press(KeyCode::ShiftLeft);
  w.resource_mut<ButtonInput<KeyCode>>().press(KeyCode::KeyC);
  w.resource_mut<ButtonInput<Key>>().press(Key::character("h"));
  w.resource_mut<AccumulatedMouseMotion>().delta = {3, 0};
  w.get_mut<Gamepad>(pad)->buttons.press(GamepadButton::South);
  w.get_mut<Gamepad>(pad)->set_axis(GamepadAxis::LeftStickX, 0.8f);
  app.update();
  app.update();
  w.resource_mut<ButtonInput<KeyCode>>().release(KeyCode::KeyC);
  app.update();
  app.update();
  // Frame 1 has all the fresh presses and the motion. Frame 2 keeps only what is still held:
  // shift, and the stick at 0.8, above the 0.5 threshold. Frame 3 adds the release of C, and frame
  // 4 has lost that mark again.
  EXPECT_THAT(w.resource<KeySeen>().events,
              ElementsAre("shift c-down h move south stick ", "shift stick ", "shift c-up stick ", "shift stick "));
  // Only the just-pressed mark of the button ended with its frame; the button itself stays held
  // until released.
  EXPECT_TRUE(w.get<Gamepad>(pad)->pressed(GamepadButton::South));
}

TEST(Input, PressTwiceCountsOnce) {
  ButtonInput<MouseButton> b;
  b.press(MouseButton::Right);
  b.press(MouseButton::Right);
  EXPECT_EQ(b.get_pressed().size(), 1u);
  b.release_all();
  // Releasing everything at once must leave the same release marks as releasing one button.
  EXPECT_TRUE(b.just_released(MouseButton::Right));
  EXPECT_FALSE(b.pressed(MouseButton::Right));
  b.release(MouseButton::Left);  // never pressed: no release event
  EXPECT_FALSE(b.just_released(MouseButton::Left));
}

TEST(Log, TargetIsTheNamespacePathOfTheCaller) {
  Log log;
  std::vector<std::string> targets;
  log.set_sink([&](const LogRecord& r) { targets.push_back(r.target); });
  quorvane_test::scene::frame_stats(log);
  // The template argument has colons and angle brackets of its own, none of which may reach the
  // target.
  quorvane_test::scene::in_template<std::vector<int>>(log);
  quorvane_test::scene::in_lambda(log);
  quorvane_test::scene::hidden(log);
  EXPECT_THAT(targets, ElementsAre("quorvane_test::scene", "quorvane_test::scene", "quorvane_test::scene",
                                   "quorvane_test::scene"));
}

TEST(Log, LevelSwitchFilters) {
  Log log;
  std::vector<LogRecord> got;
  log.set_sink([&](const LogRecord& r) { got.push_back(r); });
  log.set_level(LogLevel::Warn);
  log.info("ignorée");
  log.warn("attention");
  log.error("erreur");
  log.set_level(LogLevel::Off);
  log.error("muette");
  log.set_level(LogLevel::Trace);
  // `write` takes the target from its argument, not from the calling function.
  log.write(LogLevel::Trace, "quorvane::cycle", "[cycle] 0 cycles terminés");
  // Warn lets the warning and the first error through, Off stops even an error, and Trace lets the
  // last record through: three in all.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, "attention");
  EXPECT_EQ(got[0].level, LogLevel::Warn);
  EXPECT_EQ(got[1].level, LogLevel::Error);
  EXPECT_EQ(got[2].target, "quorvane::cycle");
  // Copies share the switch and the output.
  Log copy = log;
  copy.set_level(LogLevel::Error);
  // `log` itself was last set to Trace, which lets Info through, so a false here can only come
  // from the switch set on the copy.
  EXPECT_FALSE(log.enabled(LogLevel::Info));
}

}  // namespace
