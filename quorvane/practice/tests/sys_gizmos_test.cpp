/*
 * Checks the line segments that draw_drill_gizmos adds to a gizmo buffer, so shapes can be tested
 * without a screen. Scene owns the inputs of a draw and clears the buffer before each one, so the
 * tests index segments from 0 and depend on the order in which shapes are emitted. Logged shots
 * get their rings even when the drill is null.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/range.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/gizmos.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"

namespace quorvane::practice {
namespace {

struct Scene {
  Course course = course::range_course();
  RoundRes round = testing::range_round();
  PracticeLog log;
  Origin origin{0.0, 0.0, 0.0};
  engine::Gizmos g;
  void draw(const ActiveDrill* d) {
    g.clear();
    draw_drill_gizmos(g, course, round, log, origin, d);
  }
  // Radius of the circle whose 32 segments start at segment `first`.
  float radius(std::size_t first) const {
    // The start points of a circle's equal segments average to its centre, so one point's distance
    // from that mean is the radius. Callers assert the buffer size first, as first + 32 segments
    // must exist.
    glm::vec3 c(0.0f);
    for (std::size_t i = first; i < first + 32; ++i) c += g.segments[i].a;
    c /= 32.0f;
    return glm::length(g.segments[first].a - c);
  }
};

ActiveDrill station(double distance, StationLie lie) {
  DrillStation st;
  st.distance_m = distance;
  st.lie = lie;
  ActiveDrill d;
  d.run = make_station_drill(StationDrillMode::Custom, "t", "k", {}, {st});
  return d;
}

TEST(PracticeSysGizmos, StationCircles) {
  Scene s;
  const struct {
    double distance;
    StationLie lie;
    float outer;
  } cases[] = {{6.0, StationLie::Green, 2.5f}, {100.0, StationLie::Fairway, 20.0f}, {10.0, StationLie::Rough, 5.0f}};
  for (const auto& c : cases) {
    ActiveDrill d = station(c.distance, c.lie);
    s.draw(&d);
    // Two circles of 32 segments each: the outer one comes first, and the inner one, half its
    // radius, starts at 32.
    ASSERT_EQ(s.g.segments.size(), 64u);
    EXPECT_NEAR(s.radius(0), c.outer, 1e-3);
    EXPECT_NEAR(s.radius(32), c.outer / 2.0f, 1e-3);
    EXPECT_EQ(s.g.segments[0].color, glm::vec4(1.0f, 1.0f, 1.0f, 0.8f));
    // Centred on the pin, 0.08 m up; scene z is minus course north.
    EXPECT_NEAR(s.g.segments[0].a.y, 0.08f, 1e-4);
  }
}

TEST(PracticeSysGizmos, LadderWindowAcrossBallToPin) {
  Scene s;
  s.round.players[0].ball = {5.0, 20.0, 0.0};  // away from the range origin
  ActiveDrill d;
  d.run = make_ladder_run(ladder_preset_builtin(0, true));  // 25 yd first: 2.7432 m window
  s.draw(&d);
  ASSERT_EQ(s.g.segments.size(), 3u);
  const auto ball = current_ball(s.round).pos;
  const double e = std::hypot(-12.0 - ball[0], 137.16 - ball[1]);
  // With the ball at (5, 20), e is hypot(17, 117.16), about 118.39 m, so the lines lie near
  // 115.64, 118.39 and 121.13 m from the ball.
  const double expect[] = {e - 2.7432, e, e + 2.7432};
  for (int i = 0; i < 3; ++i) {
    const auto& seg = s.g.segments[static_cast<std::size_t>(i)];
    const glm::vec3 mid = (seg.a + seg.b) * 0.5f;
    EXPECT_NEAR(std::hypot(mid.x - ball[0], -mid.z - ball[1]), expect[i], 1e-3);
    EXPECT_NEAR(glm::length(seg.b - seg.a), 50.0f, 1e-3);
  }
  EXPECT_EQ(s.g.segments[1].color, glm::vec4(1.0f));
  // A stopped drill draws nothing, although its ladder run is still there.
  d.stopped = true;
  s.draw(&d);
  EXPECT_TRUE(s.g.segments.empty());
}

TEST(PracticeSysGizmos, LongDriveGridAndBestDrives) {
  Scene s;
  ActiveDrill d;
  auto run = make_long_drive_run({"A", "B", "C"}, LongDriveSetup{});
  run.drives[0].push_back({250.0, 230.0, 3.0, 249.0, true});
  run.drives[1].push_back({260.0, 240.0, 5.0, 259.0, true});
  run.player = 1;
  d.run = run;
  s.draw(&d);
  // 13 cross lines, 2 side lines, then per counted drive a line and a circle.
  ASSERT_EQ(s.g.segments.size(), 15u + 2u * 33u);
  // B's line and circle fill segments 15 to 47, so A's start at 48. C has no drive and adds
  // nothing.
  EXPECT_EQ(s.g.segments[15].color, glm::vec4(0.3f, 1.0f, 0.4f, 1.0f));  // B leads and is the current player
  EXPECT_EQ(s.g.segments[15 + 33].color, glm::vec4(1.0f, 0.4f, 0.3f, 1.0f));
}

TEST(PracticeSysGizmos, LastThirtyShotRings) {
  Scene s;
  // Marks run from 10 m to 54 m north. The last one, i = 44, is even and so has the unknown club:
  // its grey ring comes first, and the I7 ring of i = 43 starts at segment 32.
  for (int i = 0; i < 45; ++i) s.log.marks.push_back({{0.0, 10.0 + i, 0.0}, i % 2 ? "I7" : "??"});
  s.draw(nullptr);
  ASSERT_EQ(s.g.segments.size(), 30u * 32u);
  EXPECT_NEAR(s.radius(0), 0.9f, 1e-3);
  EXPECT_NEAR(-s.g.segments[0].a.z, 54.0f, 1.0f);  // the newest first
  EXPECT_EQ(s.g.segments[0].color, glm::vec4(180 / 255.0f, 180 / 255.0f, 180 / 255.0f, 1.0f));
  EXPECT_EQ(s.g.segments[32].color, glm::vec4(42 / 255.0f, 157 / 255.0f, 143 / 255.0f, 1.0f));
}

}  // namespace
}  // namespace quorvane::practice
