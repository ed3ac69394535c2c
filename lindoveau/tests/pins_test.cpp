// Pin positions on greens.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lindoveau/pins.hpp"
#include "vask/geom.hpp"

namespace lindoveau::infer {
namespace {

// The vertices lie on the circle and run counter-clockwise from due east, with the first one not
// repeated at the end. The edges cut slightly inside: for r = 12 and n = 16 their midpoints are
// about 11.77 from the centre.
std::vector<Point2> disc(Point2 c, double r, int n = 16) {
  std::vector<Point2> ring;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * std::numbers::pi * k / n;
    ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return ring;
}

TEST(PlacePins, DiscFromTheWest) {
  const Point2 c{100.0, 50.0};
  const auto green = disc(c, 12.0);
  const auto pins = place_pins(green, {0.0, 50.0}, {});
  ASSERT_EQ(pins.size(), 4u);
  const vask::PinDay days[] = {vask::PinDay::Thursday, vask::PinDay::Friday, vask::PinDay::Saturday,
                               vask::PinDay::Sunday};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pins[i].day, days[i]);
    EXPECT_EQ(pins[i].source, vask::Provenance::Estimated);
    EXPECT_TRUE(vask::geom::polygon_contains(green, pins[i].pos));
  }
  // Play runs along +x, so a larger x is deeper and a smaller y is further right: this pin sits
  // 3.6 past the centre and 3.0 right of the line.
  EXPECT_NEAR(pins[1].pos.x, c.x + 3.6, 1e-9);
  EXPECT_NEAR(pins[1].pos.y, c.y - 3.0, 1e-9);
  EXPECT_NEAR(pins[0].pos.x, c.x - 3.0, 1e-9);  // front left
  EXPECT_NEAR(pins[0].pos.y, c.y + 1.8, 1e-9);
}

TEST(PlacePins, MappedPins) {
  const auto green = disc({0.0, 0.0}, 12.0);
  const std::vector<Point2> mapped{{0.0, 13.0}, {2.0, 2.0}, {-3.0, 1.0}};
  const auto pins = place_pins(green, {-100.0, 0.0}, mapped);
  // (0, 13) lies outside the disc of radius 12 and is passed over. One mapped pin fills the first
  // day only; (-3, 1), though inside, does not replace an estimate.
  EXPECT_EQ(pins[0].pos, (Point2{2.0, 2.0}));
  EXPECT_EQ(pins[0].source, vask::Provenance::Osm);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(pins[i].source, vask::Provenance::Estimated);

  const auto outside = place_pins(green, {-100.0, 0.0}, std::vector<Point2>{{0.0, 13.0}});
  EXPECT_EQ(outside[0].source, vask::Provenance::Estimated);
}

TEST(PlacePins, NarrowGreenFallsBackToCentre) {
  // No point of this strip is more than 1 m from an edge, so all four days share its centre, (15,
  // 0).
  const std::vector<Point2> strip{{0.0, -1.0}, {30.0, -1.0}, {30.0, 1.0}, {0.0, 1.0}};
  const auto pins = place_pins(strip, {-50.0, 0.0}, {});
  for (const auto& p : pins) {
    EXPECT_NEAR(p.pos.x, 15.0, 1e-6);
    EXPECT_NEAR(p.pos.y, 0.0, 1e-6);
  }
}

TEST(InteriorPoint, CShapeAndSmallPolygons) {
  // A C open to the east: its centroid lies in the opening.
  const std::vector<Point2> c_shape{{0, 0}, {30, 0}, {30, 5}, {5, 5}, {5, 25}, {30, 25}, {30, 30}, {0, 30}};
  // Area 900 less the opening's 500 puts the centroid at (11.875, 15), so returning it unchanged
  // would fail below.
  ASSERT_FALSE(vask::geom::polygon_contains(c_shape, vask::geom::polygon_centroid(c_shape)));
  const Point2 p = green_reference(c_shape);
  EXPECT_TRUE(vask::geom::polygon_contains(c_shape, p));
  // The arms are 5 m wide, which leaves at most 2.5 m midway along them.
  EXPECT_GE(vask::geom::distance_to_ring(p, c_shape), 2.0);

  const std::vector<Point2> two{{0, 0}, {2, 2}};
  // Two vertices enclose no area, so the result is their midpoint.
  EXPECT_EQ(interior_point(two), (Point2{1, 1}));
  EXPECT_FALSE(inner_point_on_segment({0, 0}, two, {1, 1}, 1.0));
}

}  // namespace
}  // namespace lindoveau::infer
