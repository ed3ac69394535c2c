/*
 * Checks how a drill is laid out on the range: which surface cells are painted, where the ball and
 * target go, and when the ball counts as ready. The first tests paint shapes straight onto a
 * course and read single cells back. The others run the setup for one frame at a time on a drill,
 * and clear the control by hand to play the part of the code that consumes a placement. Painting
 * is limited to the built-in range; a course with a folder keeps its surface, though the ball is
 * still placed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "quorvane/course/range.hpp"
#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"

namespace quorvane::practice {
namespace {

// The point must lie on the course grid, since the cell index is used without a check.
std::uint8_t code_at(const Course& c, double x, double y) { return c.surface[*c.cell_index(x, y)]; }

TEST(PracticeSysCanvas, PaintingStartsFromTheBaseEachTime) {
  Course c = course::range_course();
  const auto original = c.surface;
  RangeCanvas canvas;
  const std::array<CanvasShape, 1> first{{{ShapeKind::Green, 0, 6.0, 30.5, 200.5}}};
  canvas.paint(c, first);
  EXPECT_TRUE(canvas.dirty);
  EXPECT_EQ(code_at(c, 30.5, 200.5), surface_green);
  // At 7 m from the centre the cell is outside the 6 m circle. The fringe fills the whole square
  // around the green, so even the corner nearly 10 m away has it.
  EXPECT_EQ(code_at(c, 30.5 + 7.0, 200.5), surface_fringe);
  EXPECT_EQ(code_at(c, 30.5 + 7.0, 200.5 + 7.0), surface_fringe);  // the box's corner
  // A disc paints the surface code it carries, here 5, whereas a green chooses its own codes.
  const std::array<CanvasShape, 1> second{{{ShapeKind::Disc, 5, 3.0, -40.5, 300.5}}};
  canvas.dirty = false;
  canvas.paint(c, second);
  // The first green is gone: each paint goes back to the saved base before it draws its shapes.
  EXPECT_EQ(code_at(c, 30.5, 200.5), original[*c.cell_index(30.5, 200.5)]);
  EXPECT_EQ(code_at(c, -40.5, 300.5), 5);
  // An empty list restores the base and still asks for a rebuild.
  canvas.dirty = false;
  canvas.paint(c, {});
  EXPECT_EQ(c.surface, original);
  EXPECT_TRUE(canvas.dirty);
}

TEST(PracticeSysCanvas, GreenKeepsTeeCellsOutsideItsCircle) {
  Course c = course::range_course();
  RangeCanvas canvas;
  ASSERT_EQ(code_at(c, 0.5, 0.5), surface_tee);
  const std::array<CanvasShape, 1> g{{{ShapeKind::Green, 0, 3.0, 0.5, 4.5}}};
  canvas.paint(c, g);
  EXPECT_EQ(code_at(c, 0.5, 2.5), surface_green);  // tee inside the circle
  // A tee cell of the box outside the circle stays tee.
  bool kept_tee = false;
  for (double x = -4.5; x <= 5.5; x += 1.0)
    for (double y = 0.5; y <= 9.5; y += 1.0)
      if (std::hypot(x - 0.5, y - 4.5) > 3.0 && course::range_course().surface[*c.cell_index(x, y)] == surface_tee)
        kept_tee = kept_tee || code_at(c, x, y) == surface_tee;
  EXPECT_TRUE(kept_tee);
}

TEST(PracticeSysCanvas, CorridorRepaintsNorthOfFifteenMetres) {
  Course c = course::range_course();
  const auto original = c.surface;
  RangeCanvas canvas;
  const std::array<CanvasShape, 1> corridor{{{ShapeKind::Corridor, 0, 22.86, 0.0, 0.0}}};
  canvas.paint(c, corridor);
  // The corridor reaches 22.86 m to each side of the centre line, so the cell at 22.5 is fairway
  // and the one at 23.5 is rough. South of 15 m nothing changes, as the cell at 14.5 shows.
  EXPECT_EQ(code_at(c, 22.5, 15.5), surface_fairway);
  EXPECT_EQ(code_at(c, 23.5, 15.5), surface_rough);
  EXPECT_EQ(code_at(c, -22.5, 380.5), surface_fairway);
  EXPECT_EQ(code_at(c, -60.5, 200.5), surface_rough);
  EXPECT_EQ(code_at(c, 0.5, 0.5), original[*c.cell_index(0.5, 0.5)]);
  EXPECT_EQ(code_at(c, 40.5, 14.5), original[*c.cell_index(40.5, 14.5)]);
}

TEST(PracticeSysCanvas, LongTargetDistance) {
  EXPECT_DOUBLE_EQ(long_target_distance({}), 168.0);
  std::vector<ballflight::ClubRow> rows(2);
  rows[0].carry = 360.0;
  rows[1].carry = std::nan("");
  // The NaN carry is ignored, so the 360 m club alone decides. A short longest carry, like an
  // empty table, gives the minimum of 168 m.
  EXPECT_DOUBLE_EQ(long_target_distance(rows), 395.0);
  rows[0].carry = 100.0;
  EXPECT_DOUBLE_EQ(long_target_distance(rows), 168.0);
}

// Holds what the setup reads and changes, and keeps it between frames. The empty list passed in
// the call means that no club data is known.
struct Frame {
  Course course = course::range_course();
  RoundRes round = testing::range_round();
  PracticeControl control;
  RangeCanvas canvas;
  Toasts toasts;
  ShotState shot;
  void run(ActiveDrill& d, double dt = 0.1) {
    apply_setup_frame(d, course, round, control, canvas, toasts, shot, {}, dt);
  }
};

ActiveDrill drill_of(DrillRun run) {
  ActiveDrill d;
  d.run = std::move(run);
  return d;
}

TEST(PracticeSysCanvas, LadderLevelsAndReadiness) {
  LadderSetup s = ladder_preset_builtin(0, false);
  s.start = 180;
  s.end = 185;
  s.step = 5;
  Frame f;
  ActiveDrill d = drill_of(make_ladder_run(s));
  f.run(d);
  EXPECT_EQ(*f.control.ball, (std::array<double, 2>{0.0, 10.0}));  // 180 m: from the fairway
  // The ball is not ready while its placement still waits in the control.
  EXPECT_FALSE(d.ready);
  EXPECT_TRUE(f.canvas.dirty);
  // The pipeline took the placement and the target: the ball is ready.
  f.control = {};
  f.run(d);
  EXPECT_TRUE(d.ready);
  // A change of level is noticed on the next frame, which lays out the new target and makes the
  // ball wait again.
  std::get<LadderRun>(d.run).level = 1;
  f.run(d);
  EXPECT_EQ(*f.control.ball, (std::array<double, 2>{0.0, 0.0}));  // 185 m: from the tee
  EXPECT_FALSE(d.ready);
  // A shot in flight: nothing is laid out.
  f.control = {};
  // The level changes here too, so without the flight this frame would place the ball again.
  std::get<LadderRun>(d.run).level = 0;
  f.shot.flight.emplace();
  f.run(d);
  EXPECT_FALSE(f.control.ball);
}

TEST(PracticeSysCanvas, BagMeasureAndLongDrive) {
  Frame f;
  ActiveDrill bag = drill_of(make_bag_run("Ana", {0, 13}, 2));
  f.run(bag);
  EXPECT_FALSE(f.canvas.base);  // the driver: no shape
  EXPECT_EQ(*f.control.ball, (std::array<double, 2>{0.0, 0.0}));
  // This is the distance used when no club carries are known, as in the test above.
  EXPECT_EQ(*f.control.pin, (std::array<double, 2>{0.0, 168.0}));
  EXPECT_EQ(f.control.club, 0);
  EXPECT_EQ(f.round.players.front().name, "Ana");

  Frame g;
  LongDriveSetup ls{45.72, 3, 0};
  ActiveDrill ld = drill_of(make_long_drive_run({"A", "B"}, ls));
  g.run(ld);
  EXPECT_EQ(g.control.club, 0);
  // The corridor is 45.72 m wide, so its edge lies 22.86 m from the centre and 30.5 m is already
  // in the rough.
  EXPECT_EQ(code_at(g.course, 30.5, 100.5), surface_rough);
  g.shot.flight.emplace();
  g.run(ld, 200.0);
  EXPECT_FALSE(std::get<LongDriveRun>(ld.run).timer);  // timer 0 never starts

  // A running series times out once the ball is ready.
  ls.timer_s = 1;
  Frame h;
  ActiveDrill t = drill_of(make_long_drive_run({"A", "B"}, ls));
  h.shot.flight.emplace();
  h.run(t);
  ASSERT_TRUE(std::get<LongDriveRun>(t.run).timer);
  h.shot.flight.reset();
  h.run(t, 2.0);
  EXPECT_EQ(h.toasts.list.back().text, "A : temps écoulé");
  // The 2 s step exceeds the limit of 1 s. The lost series passes the turn to B, whose index is 1,
  // and the series count moves to 2.
  EXPECT_EQ(std::get<LongDriveRun>(t.run).player, 1u);
  EXPECT_EQ(std::get<LongDriveRun>(t.run).series, 2u);
}

TEST(PracticeSysCanvas, RealCourseIsNeverPainted) {
  Frame f;
  // A course with a folder is a real one; the built-in range has none.
  f.course.folder = "/courses/real";
  ActiveDrill d = drill_of(make_station_drill(StationDrillMode::Sixty, "t", "k", {}, {DrillStation{"50", 45.72}}));
  f.run(d);
  EXPECT_FALSE(f.canvas.base);
  EXPECT_FALSE(f.canvas.dirty);
  EXPECT_TRUE(f.control.ball);
}

TEST(PracticeSysCanvas, Op36OnACourseUsesTheLastHoleWhenPast) {
  Frame f;
  f.course.folder = "/courses/real";
  Op36Run run = make_op36_run({"A"}, {5}, 9);
  run.hole = 7;
  ActiveDrill d = drill_of(run);
  d.on_course = true;
  f.run(d);
  // The round has a single hole, so the run's hole 7 falls back to index 0 instead of reading past
  // the end.
  EXPECT_EQ(f.round.hole, 0u);
  ASSERT_TRUE(std::get<Op36Run>(d.run).next_start);
  // On a course the run gets a starting point on the hole, and the pin stays where the course has
  // it.
  EXPECT_FALSE(f.control.pin);
  EXPECT_FALSE(f.canvas.base);
}

}  // namespace
}  // namespace quorvane::practice
