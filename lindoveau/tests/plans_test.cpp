// Package records from the generator's working records.
#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/plans.hpp"

namespace lindoveau::build {
namespace {

// Level ground from -50 to 50 m on both axes, so the height given to a point inside it is known in
// advance.
raster::FloatGrid flat(float z) { return {std::vector<float>(100 * 100, z), {100, 100, 1.0, -50.0, 50.0}}; }

// Coordinates are rounded to the centimetre and the height is read from the relief, then rounded
// too: 35.004 becomes 35. The tee's length is passed on unrounded.
TEST(Plans, TeeAndRounding) {
  const infer::TeePlan tee{"white", std::string("white"), {12.3456, -7.891}, 412.345, vask::Provenance::Osm};
  const auto t = package_tee(tee, flat(35.004f));
  EXPECT_EQ(t.position, (Point3{12.35, -7.89, 35.0}));
  EXPECT_EQ(t.length_m, 412.345);
  EXPECT_EQ(t.name, "white");
  // Halves go away from zero on both sides: -0.005 becomes -0.01 and 0.125 becomes 0.13.
  EXPECT_EQ(round_points(std::vector<Point2>{{-0.005, 0.125}}), (std::vector<Point2>{{-0.01, 0.13}}));
  const std::vector<vask::BoundaryLine> lines{{{{1.234, 5.678}}, "wall", vask::Provenance::Osm}};
  EXPECT_EQ(round_boundary_lines(lines)[0], (vask::BoundaryLine{{{1.23, 5.68}}, "wall", vask::Provenance::Osm}));
  EXPECT_EQ(round_rings(std::vector<std::vector<Point2>>{{{0.001, 0.009}}})[0][0], (Point2{0.0, 0.01}));
}

// A hole's record is copied field by field, while its points gain a height from the relief.
TEST(Plans, Holes) {
  infer::HolePlan h;
  h.number = 3;
  h.name = "Le Bois";
  h.par = 4;
  h.par_source = vask::Provenance::Inferred;
  h.handicap = 7;
  h.handicap_source = vask::Provenance::Estimated;
  h.path_source = vask::Provenance::Estimated;
  h.green_source = vask::Provenance::Estimated;
  h.path = {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 40}};
  h.green = {{1.111, 2.222}, {3, 4}, {5, 6}};
  h.pins.push_back({{5.555, 6.666}, vask::PinDay::Friday, vask::Provenance::Osm});
  h.hazards = {2, 5};
  h.tees.push_back({"T1", std::nullopt, {0, 0}, 55.0, vask::Provenance::Osm});
  const std::vector<infer::HolePlan> plans{h};
  const auto holes = package_holes(plans, flat(10.0f));
  ASSERT_EQ(holes.size(), 1u);
  const auto& p = holes[0];
  EXPECT_EQ(p.number, 3u);
  EXPECT_EQ(p.name, "Le Bois");
  EXPECT_EQ(p.handicap, 7u);
  EXPECT_EQ(p.par_source, vask::Provenance::Inferred);
  // The aim points are the inner vertices of the play line, without the tee and the green end: 5
  // vertices leave 3.
  EXPECT_EQ(p.aim_points.size(), 3u);
  EXPECT_EQ(p.aim_points[0], (Point3{10, 1, 10}));
  EXPECT_EQ(p.path.size(), 5u);
  EXPECT_EQ(p.green.centroid, (Point3{40, 40, 10}));  // end of the play line, off the outline
  EXPECT_EQ(p.green.polygon[0], (Point2{1.11, 2.22}));
  EXPECT_EQ(p.green.source, vask::Provenance::Estimated);
  EXPECT_EQ(p.pins[0], (vask::Pin{vask::PinDay::Friday, {5.56, 6.67, 10}, vask::Provenance::Osm}));
  EXPECT_EQ(p.hazards, (std::vector<std::uint32_t>{2, 5}));

  // A straight line of two points has no inner vertex, so it gives no aim point.
  h.path = {{0, 0}, {1, 1}};
  EXPECT_TRUE(package_holes(std::vector<infer::HolePlan>{h}, flat(1.0f))[0].aim_points.empty());
}

TEST(Plans, Hazards) {
  const std::vector<infer::HazardPlan> plans{{{{0, 0}, {1.0051, 0}, {1, 1}}, 1, vask::HazardKind::PenaltyYellow},
                                             {{{0, 0}, {2, 0}, {2, 2}}, 2, vask::HazardKind::Bunker}};
  // Drop zones and water levels are matched to the hazards by position, so the three lists must
  // keep the same order and length; an empty entry means the hazard has none.
  const std::vector<std::optional<Point2>> zones{Point2{3.333, 4.444}, std::nullopt};
  const std::vector<std::optional<double>> levels{12.345, std::nullopt};
  const auto out = package_hazards(plans, zones, levels, flat(8.0f));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].drop_zone, (Point3{3.33, 4.44, 8.0}));
  // Water levels are rounded to the centimetre like the coordinates, and do not come from the
  // relief.
  EXPECT_EQ(out[0].water_level, 12.35);
  EXPECT_EQ(out[0].polygon[1], (Point2{1.01, 0}));
  EXPECT_EQ(out[0].kind, vask::HazardKind::PenaltyYellow);
  EXPECT_FALSE(out[1].drop_zone);
  EXPECT_FALSE(out[1].water_level);
  EXPECT_EQ(out[1].id, 2u);
}

}  // namespace
}  // namespace lindoveau::build
