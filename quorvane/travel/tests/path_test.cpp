#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/travel/cart_path.hpp"
#include "quorvane/travel/trip.hpp"

namespace quorvane::travel {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

CostGrid uniform(std::uint64_t cols, std::uint64_t rows, double cell, float cost = 1.0f) {
  CostGrid g;
  g.columns = cols;
  g.rows = rows;
  g.step = cell;
  g.costs.assign(cols * rows, cost);
  return g;
}

float at(const CostGrid& g, std::uint64_t c, std::uint64_t r) { return g.costs[c + g.columns * r]; }
void block(CostGrid& g, std::uint64_t c, std::uint64_t r) { g.costs[c + g.columns * r] = inf; }

TEST(CartPath, BlockDiscAndInflate) {
  CostGrid g = uniform(11, 11, 1.0);
  block_disc(g, {5.0, 5.0}, 0.6);  // R = 1.1: the centre and its four neighbours
  int blocked = 0;
  for (float c : g.costs) blocked += std::isinf(c);
  EXPECT_EQ(blocked, 5);
  // A trunk just outside the grid still blocks the cells within R.
  CostGrid edge = uniform(5, 5, 1.0);
  block_disc(edge, {-1.0, 2.0}, 0.6);
  EXPECT_TRUE(std::isinf(at(edge, 0, 2)));
  EXPECT_FALSE(std::isinf(at(edge, 1, 2)));
  CostGrid far = uniform(5, 5, 1.0);
  block_disc(far, {-5.0, 2.0}, 0.6);
  for (float c : far.costs) EXPECT_EQ(c, 1.0f);

  // Reach below one cell changes nothing; 2.5 m with 1.5 m cells doubles the
  // free cells among the eight around an edge cell.
  CostGrid one = uniform(7, 7, 1.5);
  block(one, 3, 3);
  inflate_obstacles(one, 0.9, inf);
  for (std::uint64_t i = 0; i < one.costs.size(); ++i) {
    if (i != 3 + 7 * 3) {
      EXPECT_EQ(one.costs[i], 1.0f);
    }
  }
  inflate_obstacles(one, 2.5, 2.0f);
  EXPECT_EQ(at(one, 4, 4), 2.0f);
  EXPECT_EQ(at(one, 3, 4), 2.0f);
  EXPECT_EQ(at(one, 3, 5), 1.0f);  // 2 cells = 3 m away
  EXPECT_TRUE(std::isinf(at(one, 3, 3)));
}

TEST(CartPath, NearestFreeCellRingsAndTies) {
  CostGrid g = uniform(9, 9, 1.0);
  for (auto& c : g.costs) c = inf;
  EXPECT_FALSE(nearest_free_cell(g, 4, 4, 3).has_value());
  g.costs[4 + 9 * 4] = 1.0f;
  EXPECT_EQ(nearest_free_cell(g, 4, 4, 0), (Cell{4, 4}));
  g.costs[4 + 9 * 4] = inf;
  g.costs[6 + 9 * 4] = 1.0f;  // east, distance 2
  g.costs[2 + 9 * 4] = 1.0f;  // west, same distance: met first (dc scanned upward)
  EXPECT_EQ(nearest_free_cell(g, 4, 4, 5), (Cell{2, 4}));
  EXPECT_FALSE(nearest_free_cell(g, 4, 4, 1).has_value());
  EXPECT_FALSE(nearest_free_cell(g, 4, 4, 0).has_value());
}

TEST(CartPath, SearchCases) {
  // Same free cell: two copies of the end point.
  CostGrid g = uniform(20, 20, 1.0);
  auto same = build_cart_path(g, {5.1, 5.1}, {4.9, 5.2});
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, (std::vector<Point2d>{{4.9, 5.2}, {4.9, 5.2}}));

  // Open ground: a straight smoothed route from the start to the end.
  auto open = build_cart_path(g, {1.2, 1.0}, {17.0, 15.3});
  ASSERT_TRUE(open);
  EXPECT_EQ(open->size(), 2u);
  EXPECT_EQ(open->front(), (Point2d{1.2, 1.0}));
  EXPECT_EQ(open->back(), (Point2d{17.0, 15.3}));

  // A wall with a gap: the route goes through the gap, never through blocked cells.
  CostGrid wall = uniform(20, 20, 1.0);
  for (std::uint64_t r = 0; r < 20; ++r) {
    if (r != 17) block(wall, 10, r);
  }
  auto around = build_cart_path(wall, {2.0, 2.0}, {18.0, 2.0});
  ASSERT_TRUE(around);
  EXPECT_GE(around->size(), 3u);
  Route route = path_length(*around);
  for (double s = 0.0; s <= route.total(); s += 0.2) {
    const Point2d p = path_point_at(route, s);
    const auto c = static_cast<std::uint64_t>(std::lround(p.x));
    const auto r = static_cast<std::uint64_t>(std::lround(p.y));
    ASSERT_TRUE(std::isfinite(at(wall, c, r))) << p.x << "," << p.y;
  }

  // Start on a blocked cell: the route begins at the nearest free centre.
  CostGrid start_blocked = uniform(20, 20, 1.0);
  block(start_blocked, 3, 3);
  auto from_free = build_cart_path(start_blocked, {3.0, 3.0}, {15.0, 3.0});
  ASSERT_TRUE(from_free);
  EXPECT_NE(from_free->front(), (Point2d{3.0, 3.0}));

  // An unreachable island: the partial route ends at the reached cell nearest
  // to the target; none when that is the start cell.
  CostGrid split = uniform(20, 20, 1.0);
  for (std::uint64_t r = 0; r < 20; ++r) block(split, 10, r);
  auto partial = build_cart_path(split, {2.0, 5.0}, {18.0, 5.0});
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->back(), (Point2d{9.0, 5.0}));
  CostGrid boxed = uniform(20, 20, 1.0);
  for (std::uint64_t r = 0; r < 20; ++r) {
    for (std::uint64_t c = 0; c < 20; ++c) {
      if (!(c == 2 && r == 5)) block(boxed, c, r);
    }
  }
  boxed.costs[18 + 20 * 5] = 1.0f;
  EXPECT_FALSE(build_cart_path(boxed, {2.0, 5.0}, {18.0, 5.0}).has_value());

  // A goal on a blocked patch: the route stops beside the patch.
  CostGrid green = uniform(40, 40, 1.0);
  for (std::uint64_t r = 15; r <= 25; ++r) {
    for (std::uint64_t c = 25; c <= 35; ++c) block(green, c, r);
  }
  auto beside = build_cart_path(green, {2.0, 20.0}, {30.0, 20.0});
  ASSERT_TRUE(beside);
  EXPECT_NE(beside->back(), (Point2d{30.0, 20.0}));
  EXPECT_LE(beside->back().x, 24.0);
}

TEST(CartPath, SmoothingAndFollowing) {
  CostGrid g = uniform(10, 10, 1.0);
  const std::vector<Point2d> two{{1, 1}, {5, 5}};
  EXPECT_EQ(smooth_path(g, two), two);
  const std::vector<Point2d> bent{{1, 1}, {2, 1}, {3, 1}, {4, 1}};
  EXPECT_EQ(smooth_path(g, bent), (std::vector<Point2d>{{1, 1}, {4, 1}}));

  const Route r = path_length({{0, 0}, {3, 4}, {3, 10}});
  EXPECT_EQ(r.lengths, (std::vector<double>{0.0, 5.0, 11.0}));
  EXPECT_EQ(path_point_at(r, -2.0), (Point2d{0, 0}));
  EXPECT_EQ(path_point_at(r, 50.0), (Point2d{3, 10}));
  EXPECT_EQ(path_point_at(r, 8.0), (Point2d{3, 7}));
  EXPECT_EQ(path_point_at(Route{}, 1.0), (Point2d{0, 0}));
  EXPECT_EQ(path_point_at(path_length({{2, 2}}), 1.0), (Point2d{2, 2}));

  EXPECT_DOUBLE_EQ(path_project(r, {4.0, 8.0}, 0.0), 9.0);
  EXPECT_DOUBLE_EQ(path_project(r, {0.0, 0.0}, 6.0), 6.0);  // never backwards
  EXPECT_DOUBLE_EQ(path_project(path_length({{1, 1}}), {5, 5}, 2.5), 2.5);
  EXPECT_DOUBLE_EQ(path_project(r, {3.0, 10.0}, 20.0), 20.0);
}

// A 200 m x 200 m fairway (1 m cells) with a green patch.
Course fairway_with_green() {
  Course c = testing::flat_course(200, 200, 1.0, 0.0, 200.0, 2);
  testing::paint(c, 3, [](double x, double y) { return std::hypot(x - 150.0, y - 100.0) < 12.0; });
  return c;
}

TEST(Trip, PlanFallsBackPerMode) {
  Course water = testing::flat_course(100, 100, 1.0, 0.0, 100.0, 6);
  testing::paint(water, 2, [](double x, double y) { return x < 10.0 && y < 10.0; });
  EXPECT_EQ(plan_trip(water, true, {5, 5}, {90, 90}).size() >= 2, true);
  const auto walk = plan_trip(water, false, {5, 5}, {90, 90});
  EXPECT_GE(walk.size(), 2u);
  Course all_water = testing::flat_course(50, 50, 1.0, 0.0, 50.0, 6);
  EXPECT_EQ(plan_trip(all_water, true, {5, 5}, {40, 40}), (std::vector<Point2d>{{5, 5}, {5, 5}}));
  EXPECT_EQ(plan_trip(all_water, false, {5, 5}, {40, 40}), (std::vector<Point2d>{{5, 5}, {40, 40}}));
}

TEST(Trip, StartTripSetsTheTripUp) {
  const Course c = fairway_with_green();
  Travel t = Travel::with_speed_factor(3.0f);
  const auto line = start_trip(t, c, false, {20.0, 100.0}, {100.0, 100.0}, true, false);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "trajet Walk : 80 m jusqu'à la balle, chemin de 80 m (2 points)");
  EXPECT_EQ(t.phase, Phase::Started);
  EXPECT_DOUBLE_EQ(t.start_distance, 80.0);
  EXPECT_NEAR(t.heading, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(t.look_pitch, -0.06);
  EXPECT_FLOAT_EQ(t.since_look, 10.0f);
  EXPECT_TRUE(t.auto_drive);
  EXPECT_EQ(t.speed_factor, 3.0f);

  Travel close;
  ASSERT_TRUE(start_trip(close, c, false, {50.0, 50.0}, {50.5, 50.0}, false, false));
  EXPECT_DOUBLE_EQ(close.start_distance, 1.0);

  on_enter(t);
  EXPECT_EQ(t.phase, Phase::Idle);
  EXPECT_FALSE(t.route.has_value());
  EXPECT_EQ(t.speed_factor, 3.0f);
}

TEST(Trip, CartTripsRefusedNearAGreenAndParkedCarts) {
  const Course c = fairway_with_green();
  // Ball on the green less than 35 m away: refused, nothing else changes.
  Travel t;
  EXPECT_FALSE(start_trip(t, c, true, {120.0, 100.0}, {150.0, 100.0}, false, false));
  EXPECT_EQ(t.phase, Phase::Idle);
  // 35 m or more: the route ends beside the green, at least 3 m nearer.
  EXPECT_TRUE(start_trip(t, c, true, {100.0, 100.0}, {150.0, 100.0}, false, false));

  // A parked cart 79 m away is driven again; one 80 m away is removed.
  Travel reuse;
  reuse.parked_cart = engine::Entity{7, 0};
  reuse.parked_at = {21.0, 100.0};
  ASSERT_TRUE(start_trip(reuse, c, true, {100.0, 100.0}, {20.0, 50.0}, false, false));
  EXPECT_EQ(reuse.cart_entity, (engine::Entity{7, 0}));
  EXPECT_EQ(reuse.position, (Point2d{21.0, 100.0}));
  EXPECT_FALSE(reuse.parked_cart.has_value());

  Travel removed;
  removed.parked_cart = engine::Entity{8, 0};
  removed.parked_at = {20.0, 100.0};
  ASSERT_TRUE(start_trip(removed, c, true, {100.0, 100.0}, {20.0, 50.0}, false, false));
  EXPECT_FALSE(removed.cart_entity.has_value());
  EXPECT_EQ(removed.to_despawn, (std::vector<engine::Entity>{engine::Entity{8, 0}}));

  // A refused trip puts a reused cart back where it stood.
  Travel back;
  back.parked_cart = engine::Entity{9, 0};
  back.parked_at = {125.0, 100.0};
  back.parked_heading = 1.0;
  EXPECT_FALSE(start_trip(back, c, true, {124.0, 100.0}, {150.0, 100.0}, false, false));
  EXPECT_EQ(back.parked_cart, (engine::Entity{9, 0}));
  EXPECT_EQ(back.parked_at, (Point2d{125.0, 100.0}));
  EXPECT_EQ(back.parked_heading, 1.0);
}

TEST(Trip, BeginsOnlyBeyondEightMetres) {
  Travel t;
  t.shot_start = Point3d{0.0, 0.0, 0.0};
  BeginCheck check;
  check.pause_ended = true;
  check.mode = TravelMode::Walk;
  check.round_on_course = true;
  check.next_ball = {8.0, 0.0};
  EXPECT_FALSE(trip_begins(t, check));
  check.next_ball = {8.01, 0.0};
  EXPECT_TRUE(trip_begins(t, check));
  check.mode = TravelMode::Teleport;
  EXPECT_FALSE(trip_begins(t, check));
  check.mode = TravelMode::Cart;
  check.launch_pending = true;
  EXPECT_FALSE(trip_begins(t, check));
}

}  // namespace
}  // namespace quorvane::travel
