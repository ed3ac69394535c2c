/*
 * Checks divot_transform on small artificial courses, then the mesh and material values. The first
 * test varies one condition at a time around a shot known to leave a divot, so that a refusal can
 * be traced to that condition. The second compares position and rotation with a constant slope.
 */
#include "quorvane/divots/divots.hpp"

#include <gtest/gtest.h>

#include "quorvane/course/tests/test_util.hpp"

namespace quorvane::divots {
namespace {

// Shots start at the course origin and run along +y, so the distance is simply the y of the rest
// point.
DivotShot shot(std::uint8_t club, double dist, bool putt = false) {
  return {putt, club, {0.0, 0.0}, {0.0, dist}};
}

TEST(DivotPlacement, WhichShotsLeaveADivot) {
  const Course c = testing::flat_course(100, 100, 1.0, -50.0, 50.0, 2);
  const Origin o{};
  EXPECT_TRUE(divot_transform(c, o, shot(10, 120.0)));
  EXPECT_TRUE(divot_transform(c, o, shot(25, 5.0)));    // exactly 5 m
  EXPECT_FALSE(divot_transform(c, o, shot(25, 4.99)));  // chip under 5 m
  // Same club and distance as the first accepted shot: only the putt flag makes the difference.
  EXPECT_FALSE(divot_transform(c, o, shot(10, 120.0, true)));
  for (std::uint8_t club : {0, 1, 6, 26}) EXPECT_FALSE(divot_transform(c, o, shot(club, 120.0))) << int(club);
  EXPECT_TRUE(divot_transform(c, o, shot(7, 120.0)));

  for (std::uint8_t code : {3, 5, 7, 8, 9}) {
    const Course other = testing::flat_course(100, 100, 1.0, -50.0, 50.0, code);
    EXPECT_FALSE(divot_transform(other, o, shot(10, 120.0))) << int(code);
  }
  for (std::uint8_t code : {1, 4, 11}) {
    const Course other = testing::flat_course(100, 100, 1.0, -50.0, 50.0, code);
    EXPECT_TRUE(divot_transform(other, o, shot(10, 120.0))) << int(code);
  }
  // The copy differs from the accepted course by its generator name alone.
  Course range = c;
  range.package.generator.name = "quorvane";
  EXPECT_FALSE(divot_transform(range, o, shot(10, 120.0)));
  DivotShot off = shot(10, 120.0);
  // The grid spans x from -50 to 50, so a start at x = 60 lies outside it.
  off.start = {60.0, 0.0};
  off.rest = {60.0, 120.0};
  EXPECT_FALSE(divot_transform(c, o, off));
  off.start = {50.0, 0.0};  // on the grid's east edge: inside
  off.rest = {50.0, 120.0};
  EXPECT_TRUE(divot_transform(c, o, off));
}

TEST(DivotPlacement, LiesOnASlopeAlongTheShot) {
  // Heights rise northwards by 0.1 m per metre (row 0 is north).
  std::vector<float> heights(100 * 100);
  // Row 0 gets 0.1 * 49.5 = 4.95 m and row 99 gets -4.95 m.
  for (std::uint64_t r = 0; r < 100; ++r) {
    for (std::uint64_t col = 0; col < 100; ++col) heights[r * 100 + col] = static_cast<float>(0.1 * (49.5 - r));
  }
  const Course c = testing::grid_course(100, 100, 1.0, -50.0, 50.0, heights, std::vector<std::uint8_t>(10000, 2));
  const auto tr = divot_transform(c, Origin{0.0, 0.0, 0.0}, shot(10, 100.0));
  ASSERT_TRUE(tr);
  EXPECT_NEAR(tr->translation.x, 0.0f, 1e-6f);
  // Course y becomes world -z: the divot lies 0.2 m ahead of the start, and the next check wants
  // it 0.012 m above the ground there.
  EXPECT_NEAR(tr->translation.z, -0.2f, 1e-6f);
  EXPECT_NEAR(tr->translation.y, static_cast<float>(c.height_at(0.0, 0.2) + 0.012), 1e-5f);
  const glm::vec3 fwd = tr->rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(fwd.y / -fwd.z, 0.1f, 1e-3f);  // climbs with the ground
  const glm::vec3 up = tr->rotation * glm::vec3(0, 1, 0);
  EXPECT_NEAR(glm::dot(up, fwd), 0.0f, 1e-5f);
  EXPECT_NEAR(up.x, 0.0f, 1e-5f);  // flat across the shot
  EXPECT_EQ(tr->scale, glm::vec3(1.0f));
}

TEST(DivotPlacement, MeshAndMaterial) {
  const auto mesh = make_divot_mesh();
  EXPECT_EQ(mesh.positions.size(), 4u);
  // Half of the 0.28 m length, then half of the 0.10 m width: the mesh is centred on its origin.
  EXPECT_FLOAT_EQ(mesh.positions[2].z, 0.14f);
  EXPECT_FLOAT_EQ(mesh.positions[2].x, 0.05f);
  EXPECT_FLOAT_EQ(divot_material().alpha, 0.8f);
}

}  // namespace
}  // namespace quorvane::divots
