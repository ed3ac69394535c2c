// The shot's gizmo lines on a headless app: a flight in progress queues its
// tracer in the tracer colour and nothing else; the width follows the setting.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/headless.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/gizmos.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/start.hpp"
#include "quorvane/play/systems.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/view/green_aids.hpp"

namespace quorvane {
namespace {

using namespace engine;

// Base for the tests below: every test gets its own app holding the shot resources, an empty gizmo
// list and the systems that start, animate and draw a shot.
struct GizmoTest : testing::TempHomeTest {
  App app;
  void SetUp() override {
    // This override hides the base version, so the temporary home is only prepared if it is called
    // explicitly.
    TempHomeTest::SetUp();
    testing::insert_shot_resources(app);
    app.insert_resource(Gizmos{});
    // The chain fixes the order within a frame: a pending launch becomes a flight before it is
    // animated, and the tracer width is set before the drawing systems queue segments that carry
    // it.
    app.add_systems(Update, chain(play::start_shot, play::animate_shot, play::tracer_width, play::gizmos_system,
                                  view::green_aids, view::putt_preview));
    app.world().spawn(Ball{}, Transform{});
  }
  World& world() { return app.world(); }
  // Plays a few frames of a launched shot, then one more with fresh gizmos.
  const Gizmos& frame_in_flight() {
    // Setting pending is enough to launch, as start_shot picks it up in the next update. No
    // keyboard or monitor is involved.
    world().resource_mut<ShotState>().pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
    for (int i = 0; i < 10; ++i) app.update();
    // Segments pile up from frame to frame in this app. Clearing before the last update leaves the
    // lines of exactly one frame in flight, without the earlier ones.
    world().resource_mut<Gizmos>().clear();
    app.update();
    // Guards the premise: had the ball landed within these eleven frames, the tests would be
    // looking at the lines drawn between shots.
    EXPECT_TRUE(world().resource_mut<ShotState>().flight);
    return world().resource_mut<Gizmos>();
  }
};

TEST_F(GizmoTest, FlightInProgressDrawsOnlyTheTracer) {
  const Gizmos& gizmos = frame_in_flight();
  // Stops here on an empty list, because the loop below would pass without having checked
  // anything.
  ASSERT_FALSE(gizmos.segments.empty());
  const glm::vec4 tracer = gizmo_colour(*tracer_colour(TracerColor::Yellow));
  for (const GizmoSegment& s : gizmos.segments) {
    EXPECT_EQ(s.color, tracer);
    EXPECT_EQ(s.width, 2.0f);
  }
  // Consecutive segments join into one strip.
  for (std::size_t i = 1; i < gizmos.segments.size(); ++i) {
    // Exact equality is right here: the end of one segment and the start of the next are the same
    // trajectory point, so any difference means a gap in the strip.
    EXPECT_EQ(gizmos.segments[i - 1].b, gizmos.segments[i].a);
  }
}

TEST_F(GizmoTest, NoTracerMeansNothingInFlightAndThickWidens) {
  // With no tracer there is no segment whose width could be read, so the thick setting is checked
  // on the default width instead: 4 in place of the usual 2.
  world().resource_mut<Settings>().tracer = TracerColor::None;
  world().resource_mut<Settings>().tracer_thick = true;
  const Gizmos& gizmos = frame_in_flight();
  EXPECT_TRUE(gizmos.segments.empty());
  EXPECT_EQ(gizmos.default_width, 4.0f);
}

TEST_F(GizmoTest, BetweenShotsPinMarkerAndAimLineAreDrawn) {
  app.update();
  const Gizmos& gizmos = world().resource_mut<Gizmos>();
  const glm::vec4 pin = gizmo_colour(pin_marker_colour);
  const glm::vec4 aim = gizmo_colour(aim_line_colour);
  auto count = [&](const glm::vec4& c) {
    return std::count_if(gizmos.segments.begin(), gizmos.segments.end(),
                         [&](const GizmoSegment& s) { return s.color == c; });
  };
  EXPECT_EQ(count(pin), 1);
  // The aim line is sampled at 41 points, which join into 40 segments.
  EXPECT_EQ(count(aim), 40);
}

TEST_F(GizmoTest, NearThePinGimmeCircleGridAndPuttPreviewAreDrawn) {
  {
    RoundRes& round = world().resource_mut<RoundRes>();
    round.setup.gimme_m = 1.0;
    const auto& pin = round.holes[round.hole].pin;
    // Three metres from the pin puts the ball outside the 1 m gimme radius, yet near enough for
    // the putting aids to appear.
    testing::place_ball(round, pin[0] + 3.0, pin[1]);
    // The aim is worked out from the round, so it has to follow place_ball; in the other order it
    // would start from the old ball position.
    world().resource_mut<Aim>() = testing::aim_at_pin(round, 26);
    world().resource_mut<Settings>().putt_preview = true;
  }
  app.update();
  const Gizmos& gizmos = world().resource_mut<Gizmos>();
  std::size_t gimme = 0, dots = 0, grid = 0;
  for (const GizmoSegment& s : gizmos.segments) {
    const bool white = s.color.r == 1.0f && s.color.g == 1.0f && s.color.b == 1.0f;
    // The gimme circle has a 1 m radius, the preview's dots 2.5 cm.
    if (white && s.color.a == 0.7f && glm::length(s.b - s.a) > 0.1f) {
      // Length separates the two white shapes. A side of a 32-sided circle is 2 r sin(pi / 32)
      // long: about 0.196 m for a 1 m radius, but only about 0.005 m for 2.5 cm, so 0.1 m lies
      // well between them.
      ++gimme;
    } else if (white && s.color.a < 1.0f) {
      ++dots;
    } else if (s.color != gizmo_colour(pin_marker_colour) && s.color != gizmo_colour(aim_line_colour)) {
      // The grid is counted by elimination, so a new line colour added to this frame would end up
      // here too.
      ++grid;
    }
  }
  EXPECT_EQ(gimme, 32u);
  // Needed alongside the remainder check, because 0 % 96 is 0 as well and a missing preview would
  // pass. Two dots, for instance, give 2 * 3 * 32 = 192 segments.
  EXPECT_GT(dots, 0u);
  EXPECT_EQ(dots % 96, 0u);  // three 32-sided circles per dot
  EXPECT_GT(grid, 0u);       // the slope grid
}

}  // namespace
}  // namespace quorvane
