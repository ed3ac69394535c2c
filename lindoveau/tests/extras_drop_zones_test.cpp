// Drop zones of penalty areas.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/extras_drop_zones.hpp"

namespace lindoveau::extras {
namespace {

// 500 m x 200 m at 1 m cells, x from 0, y from -100 to 100.
raster::ByteGrid ground(std::uint8_t code = 1) {
  // Row 0 is the northern edge, at y = 100.
  return {std::vector<std::uint8_t>(500 * 200, code), {500, 200, 1.0, 0.0, 100.0}};
}
// A cell is painted when its centre lies in the half-open box, so x from 199 to 241 covers exactly
// 42 columns and boxes that share an edge do not overlap.
void paint(raster::ByteGrid& g, double x0, double x1, double y0, double y1, std::uint8_t code) {
  for (std::uint64_t r = 0; r < 200; ++r) {
    for (std::uint64_t c = 0; c < 500; ++c) {
      const double x = c + 0.5, y = 100.0 - (r + 0.5);
      if (x >= x0 && x < x1 && y >= y0 && y < y1) g.values[r * 500 + c] = code;
    }
  }
}
infer::HazardPlan box(double x0, double x1, double y0, double y1, std::uint32_t id, vask::HazardKind kind) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, id, kind};
}
// A straight hole 400 m long at height y; ids are the hazards it lists.
infer::HolePlan hole(std::vector<std::uint32_t> ids, double y = 0.0) {
  infer::HolePlan h;
  h.path = {{0, y}, {400, y}};
  h.hazards = std::move(ids);
  return h;
}

// The same water on the line gives two answers: yellow drops 5 m before the near edge, 199 - 5 =
// 194, and red 5 m past the far edge, 241 + 5 = 246.
TEST(DropZones, CrossedPenaltyAreas) {
  auto g = ground();
  paint(g, 199, 241, -20, 20, 6);
  const std::vector<infer::HolePlan> holes{hole({1, 2})};
  const auto yellow = drop_zone(box(199, 241, -20, 20, 1, vask::HazardKind::PenaltyYellow), holes, g);
  ASSERT_TRUE(yellow);
  EXPECT_NEAR(yellow->x, 194, 1e-9);
  const auto red = drop_zone(box(199, 241, -20, 20, 2, vask::HazardKind::PenaltyRed), holes, g);
  ASSERT_TRUE(red);
  EXPECT_NEAR(red->x, 246, 1e-9);
}

// The line passes beside the water, so the point lies level with the far end, x = 140, and 4 m
// from the near side, 10 - 4 = 6.
TEST(DropZones, WaterBesideTheLine) {
  auto g = ground();
  paint(g, 100, 140, 10, 30, 6);
  const std::vector<infer::HolePlan> holes{hole({1})};
  const auto p = drop_zone(box(100, 140, 10, 30, 1, vask::HazardKind::PenaltyRed), holes, g);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 140, 1e-9);
  EXPECT_NEAR(p->y, 6, 1e-9);
}

TEST(DropZones, NoneForBunkersUnlistedAndNoGround) {
  const auto g = ground();
  const std::vector<infer::HolePlan> holes{hole({1})};
  EXPECT_FALSE(drop_zone(box(100, 140, 10, 30, 1, vask::HazardKind::Bunker), holes, g));
  EXPECT_FALSE(drop_zone(box(100, 140, 10, 30, 9, vask::HazardKind::PenaltyRed), holes, g));
  EXPECT_FALSE(drop_zone(box(100, 140, 10, 30, 1, vask::HazardKind::PenaltyRed), {}, g));
  // Here the hazard is listed, but no cell of the ground has a code fit for a drop.
  EXPECT_FALSE(drop_zone(box(100, 140, 10, 30, 1, vask::HazardKind::PenaltyRed), holes, ground(9)));
  const std::vector<infer::HazardPlan> hazards{box(199, 241, -20, 20, 1, vask::HazardKind::PenaltyYellow),
                                               box(0, 5, 0, 5, 2, vask::HazardKind::Bunker)};
  const auto all = drop_zones(hazards, holes, g);
  // One entry per hazard in the same order, empty where there is no zone, so indexes stay matched.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0]);
  EXPECT_FALSE(all[1]);
}

TEST(DropZones, RingSearchAvoidsGreens) {
  auto g = ground();
  paint(g, 199, 241, -20, 20, 6);
  paint(g, 188, 196, -4, 4, 3);  // green around the candidate at 194
  const std::vector<infer::HolePlan> holes{hole({1})};
  const auto p = drop_zone(box(199, 241, -20, 20, 1, vask::HazardKind::PenaltyYellow), holes, g);
  ASSERT_TRUE(p);
  EXPECT_TRUE(spot_clear_of_water(*p, g, 3.0));
  EXPECT_GT(std::hypot(p->x - 194, p->y), 5.0);
  // The water is 5 m away, beyond the 3 m asked for; it is the green that rules this spot out.
  EXPECT_FALSE(spot_clear_of_water({194, 0}, g, 3.0));
  // Water nearer than 3 m between the probe points does not count.
  auto w = ground();
  paint(w, 51, 52, 1, 2, 6);
  EXPECT_TRUE(spot_clear_of_water({50.5, 0.5}, w, 3.0));
}

TEST(DropZones, HoleChoice) {
  const auto hazard = box(150, 170, 30, 40, 1, vask::HazardKind::PenaltyRed);
  const std::vector<infer::HolePlan> holes{hole({1}, 0.0), hole({1}, 20.0)};
  const auto p = drop_zone(hazard, holes, ground());
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->y, 26.0, 1e-9);  // from the nearer second hole
  // The segment lies wholly inside the ring, so each sample on it counts.
  EXPECT_EQ(count_samples_inside(hazard.ring, std::vector<Point2>{{160, 31}, {160, 39}}), 5u);
}

}  // namespace
}  // namespace lindoveau::extras
