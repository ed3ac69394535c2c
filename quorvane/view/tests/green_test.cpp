/*
 * Checks the putting aids against small synthetic courses whose slopes are known in advance. A
 * tilted course and a flat one feed the slope, grid and heat map functions, so expected colours,
 * arrow directions and vertex counts follow from arithmetic. The putt preview is then driven
 * through a cache that the test keeps across calls, changing one input at a time. The order of
 * those calls matters, since each expectation depends on what the previous refresh stored.
 */
#include <gtest/gtest.h>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/view/green.hpp"

namespace quorvane::view {
namespace {

using testing::flat_course;
using testing::make_round;
using testing::straight_hole;
using Poly = std::vector<ballflight::Point2>;

// A course sloping 2.5 % up toward the east, green code 3 everywhere.
Course sloped() {
  // 80 by 80 cells of 1 m, reaching from x = -40 to 40 and from y = 60 to 140, so the points near
  // y = 100 used below lie well inside.
  Course c = flat_course(80, 80, 1.0, -40.0, 140.0, 3);
  for (std::uint64_t r = 0; r < c.height; ++r) {
    for (std::uint64_t col = 0; col < c.width; ++col) {
      // Heights are taken at cell centres, hence the half. With west at -40, column 40 has its
      // centre at x = 0.5 and gets 0.0125. The column number serves as metres because the cells
      // are 1 m wide.
      c.heights[r * c.width + col] = static_cast<float>(0.025 * (c.west + (col + 0.5)));
    }
  }
  return c;
}

std::vector<ballflight::Point2> square(double x0, double y0, double side) {
  // The corners run counter-clockwise and the first is not repeated at the end; the edge back to
  // it is implied.
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

TEST(ViewGreen, SlopeAndColours) {
  const Course c = sloped();
  const Slope s = slope_at(c, 0.0, 100.0);
  // The percentage is a hundred times the gradient, so 0.025 gives 2.5. The tolerances allow for
  // heights stored as floats.
  EXPECT_NEAR(s.gx, 0.025, 1e-6);
  EXPECT_NEAR(s.gy, 0.0, 1e-9);
  EXPECT_NEAR(s.percent, 2.5, 1e-4);
  // 0.99 and 1.0 sit on either side of a class limit: the limit itself belongs to the steeper
  // class.
  EXPECT_EQ(grid_colour(0.99), glm::vec4(0.45f, 0.85f, 1.0f, 0.85f));
  EXPECT_EQ(grid_colour(1.0), glm::vec4(0.40f, 1.0f, 0.45f, 0.9f));
  EXPECT_EQ(grid_colour(4.5), glm::vec4(1.0f, 0.15f, 0.1f, 1.0f));
  EXPECT_EQ(heat_colour(1.0), glm::vec3(0.2f, 0.85f, 0.95f));  // end stop of the first span
  // Values outside the scale take an end colour, as 9.0 does here, while 3.75 below falls between
  // two stops and is blended.
  EXPECT_EQ(heat_colour(0.0), glm::vec3(0.25f, 0.55f, 1.0f));
  EXPECT_EQ(heat_colour(9.0), glm::vec3(0.95f, 0.1f, 0.1f));
  const glm::vec3 mid = heat_colour(3.75);
  EXPECT_NEAR(mid.g, 0.7f, 1e-5f);
}

TEST(ViewGreen, AidsShownNearTheGreen) {
  RoundRes round = make_round({straight_hole(1, 4, 300.0)}, GameSetup{});
  ShotState shot;
  round.players[0].lie = ballflight::Lie::Fairway;
  // The hole is 300 m long, so the distance left is 300 minus the ball's y. The limit is
  // exclusive: 35 m is already too far.
  round.players[0].ball = {0.0, 266.0, 0.0};
  EXPECT_TRUE(green_aids_shown(round, shot));  // 34 m
  round.players[0].ball = {0.0, 265.0, 0.0};
  EXPECT_FALSE(green_aids_shown(round, shot));  // 35 m
  // On the green the distance no longer counts; the ball is still 35 m away.
  round.players[0].lie = ballflight::Lie::Green;
  EXPECT_TRUE(green_aids_shown(round, shot));
  // A ball in flight hides the aids whatever its lie.
  shot.flight = Flight{};
  EXPECT_FALSE(green_aids_shown(round, shot));

  Settings s;
  EXPECT_TRUE(gimme_circle(round, s, Origin{}));
  // A gimme distance of zero means no gimme, so there is no circle to draw.
  round.setup.gimme_m = 0.0;
  EXPECT_FALSE(gimme_circle(round, s, Origin{}));
}

TEST(ViewGreen, SlopeGridArrowsDownhillAndFlatDots) {
  const Course c = sloped();
  const auto marks = slope_grid(c, square(-5.0, 95.0, 6.0), Origin{});
  ASSERT_FALSE(marks.empty());
  for (const auto& m : marks) {
    ASSERT_TRUE(m.tip);
    EXPECT_LT(m.tip->x, m.base.x);  // downhill: west
    // The slope runs purely east to west, so the arrow's whole length of 0.45 shows up in x.
    EXPECT_NEAR(m.base.x - m.tip->x, 0.45f, 1e-3f);
    EXPECT_EQ(m.colour, grid_colour(2.5));
  }
  const Course flat = flat_course(40, 40, 1.0, -20.0, 20.0, 3);
  const auto dots = slope_grid(flat, square(-2.0, -2.0, 3.0), Origin{});
  ASSERT_FALSE(dots.empty());
  EXPECT_FALSE(dots[0].tip);
  // Two points enclose no area, so the grid comes back empty.
  EXPECT_TRUE(slope_grid(flat, Poly{{0, 0}, {1, 1}}, Origin{}).empty());
  // A big green stops between rows once 2500 points are drawn.
  const Course big = flat_course(200, 200, 1.0, -100.0, 100.0, 3);
  const auto many = slope_grid(big, square(-99.0, -99.0, 198.0), Origin{});
  EXPECT_GE(many.size(), slope_grid_cap);
  EXPECT_LT(many.size(), slope_grid_cap + 170);  // the row that crossed the cap is whole
}

TEST(ViewGreen, HeatMapMesh) {
  const Course c = sloped();
  const auto mesh = heat_map_mesh(c, square(-5.0, 95.0, 4.0), Origin{});
  ASSERT_TRUE(mesh);
  // A 4 m square gives 8 cells a side, so the vertices are 0.5 m apart.
  EXPECT_EQ(mesh->positions.size(), 81u);  // 9 x 9 vertices
  EXPECT_EQ(mesh->normals.size(), 81u);
  EXPECT_FALSE(mesh->indices.empty());
  // A cell is two triangles, six indices, and is emitted whole or not at all.
  EXPECT_EQ(mesh->indices.size() % 6, 0u);
  // Index 40 is row 4, column 4 of the 9 by 9 vertices, the centre of the square.
  EXPECT_NEAR(mesh->colours[40].a, 0.5f, 1e-6f);
  EXPECT_FALSE(heat_map_mesh(c, Poly{{0, 0}, {1, 0}}, Origin{}));
  // A thin sliver with no cell of four inside corners.
  EXPECT_FALSE(heat_map_mesh(c, Poly{{0, 100}, {0.3, 100}, {0.3, 100.3}}, Origin{}));
}

TEST(ViewGreen, PuttPreviewPathAndCache) {
  Course c = flat_course(80, 80, 1.0, -40.0, 140.0, 3);
  RoundRes round = make_round({straight_hole(1, 3, 100.0)}, GameSetup{});
  // The pin is at y = 100, which leaves a straight 8 m putt.
  round.players[0].ball = {0.0, 92.0, 0.0};
  round.players[0].lie = ballflight::Lie::Green;
  Aim aim;
  aim.club = putter_club;
  Settings s;
  s.putt_preview = true;
  ShotState shot;
  EXPECT_TRUE(putt_preview_shown(s, round, shot, aim));
  // Any club but the putter hides the preview, even with the ball on the green and the setting on.
  aim.club = 0;
  EXPECT_FALSE(putt_preview_shown(s, round, shot, aim));
  aim.club = putter_club;

  PuttPreviewCache cache;
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  ASSERT_GT(cache.points.size(), 10u);
  // North on the course is negative z in the scene, so y = 92 becomes z = -92. The path floats
  // 0.03 above the ground.
  EXPECT_NEAR(cache.points.front().z, -92.0f, 1e-3f);
  EXPECT_NEAR(cache.points.front().y, 0.03f, 1e-4f);
  EXPECT_LT(cache.points.back().z, -99.0f);  // rolls to the hole on a flat green
  const auto dots = putt_preview_dots(cache.points);
  // One path point gets no dot, and the first dot already carries one step of the fade: with 61
  // points its alpha would be 1 - 0.6 / 61, about 0.990.
  EXPECT_EQ(dots.size(), cache.points.size() - 1);
  EXPECT_NEAR(dots[0].alpha, 1.0f - 0.6f / cache.points.size(), 1e-6f);
  // Nothing moved: the cached path stays. A faster green, a pin moved
  // sideways or along the line, and a moved ball each recompute it.
  EXPECT_FALSE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  s.stimp = 13.0;
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  round.holes[0].pin[0] = 1.0;
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  round.holes[0].pin[1] += 2.0;
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  // One centimetre is enough to count as a moved ball.
  round.players[0].ball[1] = 92.01;
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  EXPECT_FALSE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  // Turning the aim redraws the path at the pace already read.
  EXPECT_DOUBLE_EQ(cache.pace, putt_read_speed(c, round, s));
  // The pace has its own key, which leaves out the aim direction. Turning the aim must change the
  // points but not this key.
  const auto pace_key = cache.pace_key;
  const auto before = cache.points;
  aim.dir = {0.1, 0.995};
  EXPECT_TRUE(refresh_putt_preview(cache, c, round, aim, s, Origin{}));
  EXPECT_EQ(cache.pace_key, pace_key);
  EXPECT_NE(cache.points, before);

  // Positions and stimp are scaled by 100 and direction by 2000, then cut to whole numbers: 1.239
  // becomes 123, not 124, and 0.6 becomes 1200. The third coordinate of a position is left out.
  EXPECT_EQ(putt_key({1.239, -2.0, 0.0}, {0.6, 0.8}, {3.0, 4.005, 0.0}, 10.5),
            (PuttKey{123, -200, 1200, 1600, 300, 400, 1050}));
  // A NaN has no integer value, so it is mapped to 0 instead of being cast.
  EXPECT_EQ(putt_key({std::nan(""), 1e300, 0.0}, {0.0, 1.0}, {}, 10.0)[0], 0);
}

}  // namespace
}  // namespace quorvane::view
