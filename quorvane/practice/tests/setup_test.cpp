/*
 * Checks how practice defaults follow the unit system, and the geometry that places starts,
 * targets and balls. Unit changes act on a PracticeSetup in place and remember the system applied,
 * so a repeated call does nothing. The layout functions return positions in metres, with y growing
 * away from the player. A small synthetic course with a pond serves for the start positions that
 * must avoid water.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/practice/setup.hpp"

namespace quorvane::practice {
namespace {

TEST(PracticeSetupUnits, RebaseToMetresAndBack) {
  PracticeSetup s;
  s.ladder_preset = 3;
  s.ladder.name = "Personnalisé";
  s.op36_level = 2;
  s.page = 4;
  // Switching system loads round defaults for that system instead of converting: the minimum is 50
  // m in metric but 50 yd, 45.72 m, otherwise. The custom ladder is replaced by its preset, while
  // the chosen preset, level and page survive.
  apply_units(s, true);
  EXPECT_EQ(s.units_applied, 1);
  EXPECT_EQ(s.dynamic.min_m, 50);
  EXPECT_EQ(s.dynamic.max_m, 140);
  EXPECT_FALSE(s.dynamic.yards);
  EXPECT_EQ(s.sixty.first, 45);
  EXPECT_EQ(s.sixty.step, 5);
  EXPECT_EQ(s.sixty.random_max, 135);
  EXPECT_EQ(s.builder_distance, 100);
  EXPECT_EQ(s.long_drive.grid_width_m, 45);
  EXPECT_EQ(s.playground_shots, 2u);
  EXPECT_EQ(s.challenge_shots, 5u);
  EXPECT_EQ(s.ladder.name, "Bridge");
  EXPECT_EQ(s.ladder_preset, 3u);
  EXPECT_EQ(s.op36_level, 2u);
  EXPECT_EQ(s.page, 4);

  s.playground_shots = 7;
  s.sixty.first = 99;
  // An edit such as 99 must survive this call, otherwise reapplying the current units would wipe
  // the player's changes.
  apply_units(s, true);  // same system: nothing changes
  EXPECT_EQ(s.sixty.first, 99);

  s.bag_clubs.clear();
  apply_units(s, false);
  EXPECT_EQ(s.dynamic.min_m, 45.72);
  EXPECT_EQ(s.sixty.step, 9.144);
  EXPECT_EQ(s.builder_distance, 91.44);
  EXPECT_EQ(s.long_drive.grid_width_m, 45.72);
  EXPECT_EQ(s.playground_shots, 7u);
  EXPECT_TRUE(s.ladder.yards);
  // An empty club list is filled with the 13 defaults, but a list with even one club is left
  // alone.
  EXPECT_EQ(s.bag_clubs.size(), 13u);
  s.bag_clubs = {0};
  apply_units(s, true);
  EXPECT_EQ(s.bag_clubs, std::vector<std::uint8_t>{0});
}

TEST(PracticeLayout, StationLayout) {
  auto far = station_layout(400, 0, StationLie::Tee);
  EXPECT_EQ(far.start, (std::array<double, 2>{0, 0}));
  // The target stops at 395 m although 400 was asked.
  EXPECT_EQ(far.target, (std::array<double, 2>{0, 395}));
  ASSERT_EQ(far.shapes.size(), 1u);  // a tee start has no disc

  auto side = station_layout(100, 95, StationLie::Fairway);
  // Off the tee the start is at y = 10, so 100 m ends at 110. With 95 as second argument the
  // target stays straight ahead.
  EXPECT_EQ(side.target, (std::array<double, 2>{0, 110}));
  ASSERT_EQ(side.shapes.size(), 2u);
  EXPECT_EQ(side.shapes[1], (CanvasShape{ShapeKind::Disc, 2, 2.5, 0, 10}));

  auto off = station_layout(50, 10, StationLie::Rough);
  // A sideways target keeps its distance: it is still 50 m from the start at (0, 10).
  EXPECT_NEAR(std::hypot(off.target[0], off.target[1] - 10), 50, 1e-9);

  auto putt = station_layout(6, 0, StationLie::Green);
  EXPECT_EQ(putt.shapes[0].kind, ShapeKind::Green);
  EXPECT_NEAR(putt.shapes[0].y, 18, 1e-12);
  EXPECT_EQ(putt.shapes[0].size, 12);

  auto pitch = station_layout(5, 0, StationLie::Fairway);
  EXPECT_NEAR(pitch.shapes[0].size, 5.5, 1e-12);

  auto bunker = station_layout(30, 0, StationLie::Bunker);
  EXPECT_EQ(bunker.shapes[1].surface, 5);
  EXPECT_EQ(bunker.shapes[1].size, 4.0);
}

TEST(PracticeLayout, PointBackAlong) {
  const std::vector<std::array<double, 2>> line{{0, 0}, {0, 100}, {50, 100}};
  EXPECT_EQ(point_back_along(line, {40, 100}, 10), (std::array<double, 2>{30, 100}));
  // Distance is walked along the bends: 40 m back to the corner, then 20 m down the first leg,
  // ending at y = 80.
  EXPECT_EQ(point_back_along(line, {40, 100}, 60), (std::array<double, 2>{0, 80}));
  // Going back further than the line is long stops at its first point. With no line at all, the
  // point is returned unchanged.
  EXPECT_EQ(point_back_along(line, {40, 100}, 1000), (std::array<double, 2>{0, 0}));
  EXPECT_EQ(point_back_along({}, {3, 4}, 10), (std::array<double, 2>{3, 4}));
  const std::vector<std::array<double, 2>> one{{0, 0}};
  EXPECT_EQ(point_back_along(one, {0, 10}, 4), (std::array<double, 2>{0, 6}));
}

// A flat course, 5 m high, of 20 x 100 cells of 2 m, covering x from -20 to 20 and y from 200 down
// to 0. Row 0 is the northern edge, so row r starts at y = 200 - 2r.
Course pond_course() {
  Course c;
  c.width = 20;
  c.height = 100;
  c.cell_size = 2.0;
  c.west = -20;
  c.north = 200;
  c.heights.assign(c.width * c.height, 5.0f);
  c.surface.assign(c.width * c.height, 2);
  // water from y = 100 down to y = 80 (rows 50..59)
  for (std::uint64_t r = 50; r < 60; ++r)
    for (std::uint64_t col = 0; col < c.width; ++col) c.surface[r * c.width + col] = 6;
  return c;
}

TEST(PracticeLayout, Op36CourseStart) {
  const Course c = pond_course();
  const std::array<double, 2> tee{0, 10}, pin{0, 190};
  // no level: the tee
  EXPECT_EQ(op36_course_start(c, tee, pin, {}, std::nullopt), (std::array<double, 3>{0, 10, 5}));
  // 100 m back from the pin lands in the pond at y = 90: walk to the first dry cell
  const auto s = op36_course_start(c, tee, pin, {}, 100.0);
  // The search goes towards the pin, so the start ends up just past the far bank, not back on the
  // tee side.
  EXPECT_EQ(s[0], 0);
  EXPECT_GE(s[1], 100);
  EXPECT_LE(s[1], 101);
  // a candidate not closer than the tee gives the tee
  EXPECT_EQ(op36_course_start(c, tee, pin, {}, 500.0)[1], 10);
  EXPECT_EQ(op36_range_target(12), (std::array<double, 2>{0, 195}));
}

TEST(PracticeLayout, PlayerNames) {
  std::vector<PlayerSetup> players(3);
  players[0].name = "  Léa ";
  players[1].name = " ";
  players[2].name = "Tom";
  // Names are trimmed and blank ones dropped, so asking for more players than exist simply gives
  // the two real names.
  EXPECT_EQ(practice_player_names(players, 4), (std::vector<std::string>{"Léa", "Tom"}));
  EXPECT_EQ(practice_player_names(players, 1), (std::vector<std::string>{"Léa"}));
}

}  // namespace
}  // namespace quorvane::practice
