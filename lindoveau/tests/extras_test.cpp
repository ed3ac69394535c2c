// Hole extensions: green front and back, layups and their fairway snap,
// resampling, and the extension layer.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/extras.hpp"
#include "vask/geom.hpp"

namespace lindoveau::extras {
namespace {

// 600 m x 100 m at 0.5 m cells, x from 0, y from -50 to 50, all rough.
raster::ByteGrid rough() {
  // Width, height, cell size, then the upper-left corner: 1200 cells of 0.5 m reach x = 600, and
  // 200 rows go down from y = 50 to -50.
  const raster::GridSpec s{1200, 200, 0.5, 0.0, 50.0};
  return {std::vector<std::uint8_t>(1200 * 200, 1), s};
}
// Tests cell centres against half-open bounds, so strips that share an edge never claim the same
// cell. Row 0 is the top: its centre lies at y = 49.75. The 0.5 and 50 are written in, so this
// fits only grids laid out like rough().
void paint(raster::ByteGrid& g, double x0, double x1, double y0, double y1, std::uint8_t code) {
  for (std::uint64_t r = 0; r < g.spec.height; ++r) {
    for (std::uint64_t c = 0; c < g.spec.width; ++c) {
      const double x = (c + 0.5) * 0.5, y = 50.0 - (r + 0.5) * 0.5;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) g.values[r * g.spec.width + c] = code;
    }
  }
}

// The lone tee has no name and no colour and sits at the path's start. Green and hazards stay
// empty for the tests to fill in.
infer::HolePlan straight(double length, std::uint32_t par) {
  infer::HolePlan h;
  h.path = {{0, 0}, {length, 0}};
  h.par = par;
  h.tees.push_back({"", std::nullopt, {0, 0}, length, vask::Provenance::Osm});
  return h;
}

TEST(Extras, ResampleAndPointAtDistance) {
  const std::vector<Point2> line{{0, 0}, {10, 0}, {10, 0}};
  const auto s = resample_line(line, 3.0);
  // 10 m at a step of at most 3 m gives 4 equal pieces of 2.5 m, not three of 3 m and a remainder.
  ASSERT_EQ(s.size(), 6u);  // 4 samples, one for the empty segment, the end
  EXPECT_EQ(s[1], (LineSample{2.5, {2.5, 0}}));
  EXPECT_EQ(s[4], (LineSample{10, {10, 0}}));
  EXPECT_EQ(s[5].s, 10.0);
  EXPECT_EQ(resample_line(std::vector<Point2>{{1, 2}}, 3.0), (std::vector<LineSample>{{0, {1, 2}}}));
  EXPECT_EQ(point_at_distance(line, 4.0), (Point2{4, 0}));
  // A distance past the end stops at the last point.
  EXPECT_EQ(point_at_distance(line, 40.0), (Point2{10, 0}));
}

TEST(Extras, GreenFrontBack) {
  infer::HolePlan h = straight(100, 4);
  // The path ends at x = 100, inside the green, so the back edge at 110 is only met by extending
  // the line.
  h.green = {{95, -5}, {110, -5}, {110, 5}, {95, 5}};
  auto fb = green_front_back(h);
  ASSERT_TRUE(fb);
  EXPECT_NEAR(fb->first.x, 95, 1e-9);
  EXPECT_NEAR(fb->second.x, 110, 1e-9);
  // The extended line misses the green: projections on the approach axis.
  h.green = {{120, 20}, {130, 20}, {130, 30}, {120, 30}};
  fb = green_front_back(h);
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->first, (Point2{120, 0}));
  EXPECT_EQ(fb->second, (Point2{130, 0}));
  // Two points enclose nothing, so there is no front or back to give.
  h.green.resize(2);
  EXPECT_FALSE(green_front_back(h));
}

TEST(Extras, LayupCandidates) {
  // The hole refers to its hazards by this id, 3, not by position in the vector.
  infer::HazardPlan hazard{{{170, -10}, {185, -10}, {185, 10}, {170, 10}}, 3};
  std::vector<infer::HazardPlan> hazards{hazard};
  infer::HolePlan h = straight(249, 4);
  h.hazards = {3};
  EXPECT_TRUE(layup_candidates(h, hazards).empty());
  h = straight(250, 4);
  h.hazards = {3};
  auto c = layup_candidates(h, hazards);
  ASSERT_EQ(c.size(), 1u);
  const auto samples = resample_line(h.path, 3.0);
  // The expected layup is 15 m short of the first path sample inside the hazard, not of its edge.
  // 250 m splits into 84 pieces of about 2.976 m; the first sample past 170 is at about 172.62, so
  // the layup lies near 157.62.
  double first = 0;
  for (const auto& s : samples) {
    if (s.p.x > 170) {
      first = s.s;
      break;
    }
  }
  EXPECT_DOUBLE_EQ(c[0].first, first - 15.0);
  // 250 - 60 = 190, and this hazard only starts at 200.
  hazards[0].ring = {{200, -10}, {215, -10}, {215, 10}, {200, 10}};  // past L - 60
  EXPECT_TRUE(layup_candidates(h, hazards).empty());

  h = straight(520, 5);
  c = layup_candidates(h, {});
  ASSERT_EQ(c.size(), 1u);
  // 520 - 428.56 = 91.44 m left to play, with no hazard involved.
  EXPECT_NEAR(c[0].first, 428.56, 1e-9);
  h.hazards = {3};
  // The hazard starts 11.44 m beyond the plain layup point, which is enough to pull the layup
  // back.
  hazards[0].ring = {{440, -10}, {460, -10}, {460, 10}, {440, 10}};
  c = layup_candidates(h, hazards);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_LT(c[0].first, 428.0);
  EXPECT_TRUE(layup_candidates(straight(291, 5), {}).empty());
}

TEST(Extras, SnapToFairway) {
  const std::vector<Point2> path{{0, 0}, {400, 0}};
  auto g = rough();
  // From y = 0.25 the left strip is 9.75 m away. On the right, 3 m only reaches y = -2.75, still
  // rough, while 4.5 m reaches -4.25.
  paint(g, 0, 600, 10, 50, 2);  // fairway 10 m to the left
  paint(g, 0, 600, -50, -3, 2);  // and 3 m to the right
  const std::vector<std::pair<double, Point2>> c{{100, {100, 0.25}}, {200, {200, 20}}};
  auto snapped = snap_to_fairway(c, g, path, 400);
  EXPECT_NEAR(snapped[0].y, 0.25 - 4.5, 1e-9);  // first step reaching y < -3 on the right
  EXPECT_EQ(snapped[1], (Point2{200, 20}));     // already on fairway

  auto both = rough();
  paint(both, 0, 600, 2.6, 50, 2);
  paint(both, 0, 600, -50, -2.6, 2);
  snapped = snap_to_fairway(std::vector<std::pair<double, Point2>>{{100, {100, 0}}}, both, path, 400);
  // Both strips are equally far from the path, so the result shows which side wins a tie.
  EXPECT_NEAR(snapped[0].y, 3.0, 1e-9);  // left tried first

  // With no fairway in reach the candidate comes back unmoved.
  snapped = snap_to_fairway(std::vector<std::pair<double, Point2>>{{100, {100, 0}}}, rough(), path, 400);
  EXPECT_EQ(snapped[0], (Point2{100, 0}));
  // A candidate near the end takes its direction from the line's last point.
  snapped = snap_to_fairway(std::vector<std::pair<double, Point2>>{{399, {399, 0}}}, both, path, 400);
  EXPECT_NEAR(snapped[0].y, 3.0, 1e-9);
}

TEST(Extras, BuildExtensions) {
  infer::HolePlan h = straight(300, 4);
  h.tees.push_back({"", std::string("red"), {50, 0}, 250, vask::Provenance::Osm});
  h.green = {{295, -5}, {310, -5}, {310, 5}, {295, 5}};
  // 12.5 has an exact float value, so the heights below can be compared with plain equality.
  const raster::FloatGrid heights{std::vector<float>(1200 * 200, 12.5f), rough().spec};
  const std::vector<infer::HolePlan> holes{h};
  const auto ext = build_extensions(holes, {}, rough(), heights, 10.5, 123.0);
  ASSERT_TRUE(ext.course.recommended);
  EXPECT_EQ(*ext.course.recommended, (vask::Recommended{10.5, "medium", "medium", 123.0, vask::Provenance::Default}));
  ASSERT_EQ(ext.holes.size(), 1u);
  EXPECT_EQ(ext.holes[0].green_front, (Point3{295, 0, 12.5}));
  EXPECT_EQ(ext.holes[0].green_back, (Point3{310, 0, 12.5}));
  EXPECT_TRUE(ext.holes[0].layups.empty());
  ASSERT_EQ(ext.holes[0].tees.size(), 2u);
  EXPECT_FALSE(ext.holes[0].tees[0].color);
  EXPECT_EQ(ext.holes[0].tees[1].color, "red");
  // Two tees but one set: the tee without a colour founds none.
  ASSERT_EQ(ext.tee_sets.size(), 1u);
  EXPECT_EQ(ext.tee_sets[0].name, "red");
}

}  // namespace
}  // namespace lindoveau::extras
