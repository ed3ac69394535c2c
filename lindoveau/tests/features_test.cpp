/*
 * Checks the way from an OpenStreetMap document to golf features and on to courses and hazards. A
 * parsed document and a local frame in metres go into classify, which sorts the elements into
 * typed lists; the retain, course and hazard steps then work on those lists. One test follows this
 * whole chain on a data file, while the others feed small hand-made documents, rings or tags to
 * single steps. Many checks index into a list by position, so the order of the results is part of
 * what is tested.
 */
#include "lindoveau/features.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "lindoveau/build_helpers.hpp"
#include "lindoveau/courses.hpp"

namespace lindoveau::features {
namespace {

using vask::HazardKind;
using vask::Provenance;

// A file that can't be opened is not reported here: the result is then an empty string.
std::string read_data(const std::string& name) {
  std::ifstream in(std::string(QUORVANE_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The local frame of the golf way's bounds, as the callers build it.
LocalFrame golf_frame(const osm::OsmDoc& doc, osm::OsmRef golf) {
  // The element must assemble into an area with at least one outer ring, and only the first ring
  // sets the bounds.
  const auto area = osm::assemble_elements(doc, golf);
  // The bounds start inside out, minimum above maximum, so the first point replaces all four
  // values.
  osm::LatLonBounds b{90, 180, -90, -180};
  for (const auto& p : area->outer[0]) {
    b.min_lat = std::min(b.min_lat, p.lat);
    b.max_lat = std::max(b.max_lat, p.lat);
    b.min_lon = std::min(b.min_lon, p.lon);
    b.max_lon = std::max(b.max_lon, p.lon);
  }
  return frame_of_bounds(b);
}

bool near(Point2 a, Point2 b, double tol) { return std::hypot(a.x - b.x, a.y - b.y) <= tol; }

TEST(LocalFrame, ScalesFromTheEllipsoid) {
  const LocalFrame equator = local_frame(0, 0);
  // The ellipsoid is flattened, so at the equator a degree of latitude is about 745 m shorter than
  // one of longitude.
  EXPECT_NEAR(equator.m_per_deg_lat, 110574.3, 0.1);
  EXPECT_NEAR(equator.m_per_deg_lon, 111319.5, 0.1);
  const LocalFrame f = local_frame(46.5, 6.6);
  const Point2 p = to_local(f, {46.51, 6.59});
  const osm::LatLon back = to_geographic(f, p);
  EXPECT_NEAR(back.lat, 46.51, 1e-12);
  EXPECT_NEAR(back.lon, 6.59, 1e-12);
  // The point lies west and north of the origin, so this fixes the axes: x grows to the east, y to
  // the north. A round trip alone would not notice a flipped sign.
  EXPECT_LT(p.x, 0);
  EXPECT_GT(p.y, 0);
}

TEST(Classify, GolfWithTwoCourses) {
  const auto doc = osm::parse_doc(read_data("golf_two_courses.json"));
  ASSERT_TRUE(doc) << doc.error().full_text();
  const LocalFrame frame = golf_frame(*doc, {osm::OsmKind::Way, 1000});
  Features f = classify(*doc, frame);

  ASSERT_EQ(f.golf_areas.size(), 1u);
  EXPECT_EQ(f.holes.size(), 28u);
  EXPECT_EQ(f.greens.size(), 18u);
  EXPECT_EQ(f.tees.size(), 18u);
  EXPECT_EQ(f.tee_points.size(), 1u);
  EXPECT_EQ(f.pins.size(), 1u);
  EXPECT_EQ(f.trees.size(), 1u);
  EXPECT_EQ(f.bunkers.size(), 2u);
  ASSERT_EQ(f.water.size(), 2u);
  EXPECT_EQ(f.water[0].kind, WaterKind::WaterHazard);
  EXPECT_EQ(f.water[1].kind, WaterKind::OpenWater);
  EXPECT_EQ(f.buildings.size(), 1u);
  EXPECT_EQ(f.barriers.size(), 1u);
  ASSERT_EQ(f.woods.size(), 1u);
  EXPECT_EQ(f.woods[0].element, (osm::OsmRef{osm::OsmKind::Relation, 4000}));
  EXPECT_EQ(f.woods[0].inner.size(), 1u);
  EXPECT_EQ(f.paths.size(), 3u);

  // Holes by ascending way id, with their tags read.
  for (std::size_t i = 1; i < f.holes.size(); ++i) EXPECT_LT(f.holes[i - 1].element.id, f.holes[i].element.id);
  // Index 0 is the hole with the lowest way id, thanks to the order checked above.
  const OsmHole& first = f.holes[0];
  EXPECT_EQ(first.name, "Championnat - Trou 1");
  EXPECT_EQ(first.ref_number, 1u);
  EXPECT_EQ(first.par, 4u);
  EXPECT_EQ(first.handicap, 1u);
  EXPECT_TRUE(near(first.points.front(), {-1100, 500}, 5.0));
  EXPECT_TRUE(near(f.pins[0].pos, {-900, 500}, 5.0));

  // Changes the features in place, so all the checks from here on see the reduced lists. The paths
  // that stay keep their order.
  build::retain_golf_features(f);
  ASSERT_EQ(f.paths.size(), 2u);  // the service road outside the golf is gone
  EXPECT_EQ(f.paths[0].element.id, 3100);
  EXPECT_EQ(f.paths[1].element.id, 3102);

  const auto list = courses::list_courses(f, f.golf_areas[0]);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Championnat");
  EXPECT_EQ(list[1].name, "Les Étangs");
  // The labels add up to 18 + 9 = 27, one fewer than the 28 hole ways classified.
  EXPECT_EQ(courses::course_labels(list),
            (std::vector<std::string>{"Championnat (18 trous)", "Les Étangs (9 trous)"}));
  // Holes within a course follow their number, 1 at index 0, whatever their way ids.
  for (std::size_t i = 0; i < list[0].holes.size(); ++i) EXPECT_EQ(list[0].holes[i].ref_number, i + 1);

  // Only the first course's lines are passed, so hazards are judged against its holes and not the
  // whole golf.
  std::vector<Polyline> lines;
  for (const OsmHole& h : list[0].holes) lines.push_back(h.points);
  const auto hazards = hazard_rings(f, lines);
  ASSERT_EQ(hazards.size(), 2u);
  // Ids count from 1 and water comes before bunkers. Tagged as a water hazard, the first is yellow
  // with Osm as its source; plain open water would be red and Inferred, as HazardDistances shows.
  EXPECT_EQ(hazards[0].id, 1u);
  EXPECT_EQ(hazards[0].kind, HazardKind::PenaltyYellow);
  EXPECT_EQ(hazards[0].source, Provenance::Osm);
  EXPECT_EQ(hazards[1].id, 2u);
  EXPECT_EQ(hazards[1].kind, HazardKind::Bunker);
}

// A document of small squares: nodes 1-4 (a 10 m square), 5-6 (an open line).
osm::OsmDoc rules_doc(const std::string& elements) {
  // The node list ends without a comma, so `elements` has to begin with one.
  auto doc = osm::parse_doc(R"({"elements":[
    {"type":"node","id":1,"lat":0,"lon":0},{"type":"node","id":2,"lat":0,"lon":0.0001},
    {"type":"node","id":3,"lat":0.0001,"lon":0.0001},{"type":"node","id":4,"lat":0.0001,"lon":0},
    {"type":"node","id":5,"lat":0.0002,"lon":0},{"type":"node","id":6,"lat":0.0002,"lon":0.0001})" +
                            elements + "]}");
  // ASSERT macros only work in functions returning void, so this helper reports a failed parse
  // with EXPECT.
  EXPECT_TRUE(doc) << doc.error().full_text();
  return *doc;
}

// Each element carries one rule, and the ids tell the checks which element landed where. Several
// carry two competing tags to show which one wins.
TEST(Classify, RulesPerElement) {
  // Returns to node 1 and so is closed, while the line below has two nodes and can never form an
  // area.
  const std::string sq = R"("nodes":[1,2,3,4,1])";
  const std::string open = R"("nodes":[5,6])";
  const auto doc = rules_doc(R"(,
    {"type":"way","id":10,)" + open + R"(,"tags":{"golf":"green"}},
    {"type":"way","id":11,)" + sq + R"(,"tags":{"golf":"cartpath"}},
    {"type":"way","id":12,)" + sq + R"(,"tags":{"golf":"path","area":"yes"}},
    {"type":"way","id":13,)" + sq + R"(,"tags":{"golf":"out_of_bounds","area":"no"}},
    {"type":"way","id":14,)" + sq + R"(,"tags":{"golf":"out_of_bounds"}},
    {"type":"way","id":15,)" + open + R"(,"tags":{"natural":"water"}},
    {"type":"way","id":16,)" + open + R"(,"tags":{"golf":"hole","par":"7","handicap":"0","ref":" 12b"}},
    {"type":"way","id":17,)" + open + R"(,"tags":{"golf":"hole","par":"2","handicap":"19","ref":"A1"}},
    {"type":"way","id":18,)" + open + R"(,"tags":{"barrier":"gate","highway":"path"}},
    {"type":"way","id":19,)" + open + R"(,"tags":{"barrier":"fence"}},
    {"type":"way","id":20,)" + open + R"(,"tags":{"waterway":"stream","natural":"tree_row"}},
    {"type":"way","id":21,)" + sq + R"(,"tags":{"leisure":"golf_course","golf":"green"}},
    {"type":"way","id":22,)" + sq + R"(,"tags":{"golf":"lateral_water_hazard"}},
    {"type":"way","id":23,)" + sq + R"(,"tags":{"landuse":"forest"}},
    {"type":"way","id":24,)" + sq + R"(},
    {"type":"way","id":30,)" + sq + R"(,"tags":{}},
    {"type":"relation","id":40,"members":[{"type":"way","ref":30,"role":"outer"}],
       "tags":{"type":"multipolygon","golf":"hole"}},
    {"type":"relation","id":41,"members":[{"type":"way","ref":30,"role":"outer"}],
       "tags":{"type":"multipolygon","golf":"hole","natural":"water"}},
    {"type":"relation","id":42,"members":[{"type":"way","ref":30,"role":"outer"}],
       "tags":{"type":"route","natural":"water"}},
    {"type":"relation","id":43,"members":[{"type":"way","ref":30,"role":"outer"}],
       "tags":{"type":"boundary","waterway":"riverbank"}},
    {"type":"node","id":7,"lat":0.00005,"lon":0.00005,"tags":{"golf":"pin","natural":"tree"}},
    {"type":"node","id":8,"tags":{"golf":"tee"}},
    {"type":"node","id":9,"lat":0.00002,"lon":0.00001,"tags":{"golf":"green"}})");
  const Features f = classify(doc, local_frame(0, 0));
  // Way 10 is an open line and can't be a green. Way 21 is closed, but its golf_course tag wins
  // over its green tag.
  EXPECT_TRUE(f.greens.empty());
  // Way 11 is closed yet stays a line, since a cart path needs area=yes, as on way 12, to become a
  // surface. Way 18 is here because a gate is not kept as a barrier, which leaves its highway tag
  // to decide.
  ASSERT_EQ(f.paths.size(), 2u);
  EXPECT_EQ(f.paths[0].element.id, 11);
  EXPECT_EQ(f.paths[0].points.size(), 5u);  // closed line keeps its closing point
  EXPECT_EQ(f.paths[1].element.id, 18);
  ASSERT_EQ(f.cart_path_areas.size(), 1u);
  // Ways 13 and 14 share the same closed ring: area=no makes the first a line, and without that
  // tag the second is a surface.
  ASSERT_EQ(f.oob_lines.size(), 1u);
  EXPECT_EQ(f.oob_lines[0].element.id, 13);
  ASSERT_EQ(f.oob_areas.size(), 1u);
  EXPECT_EQ(f.oob_areas[0].element.id, 14);
  ASSERT_EQ(f.holes.size(), 2u);
  // Values out of range are dropped, not clamped: par 7 and par 2, handicap 0 and 19 all end up
  // unset. The hole itself is kept.
  EXPECT_EQ(f.holes[0].par, std::nullopt);
  EXPECT_EQ(f.holes[0].handicap, std::nullopt);
  // Leading blanks and trailing letters are ignored, so " 12b" reads as 12, but "A1" has no digit
  // at its start.
  EXPECT_EQ(f.holes[0].ref_number, 12u);
  EXPECT_EQ(f.holes[1].par, std::nullopt);
  EXPECT_EQ(f.holes[1].handicap, std::nullopt);
  EXPECT_EQ(f.holes[1].ref_number, std::nullopt);
  ASSERT_EQ(f.barriers.size(), 1u);
  EXPECT_EQ(f.barriers[0].element.id, 19);
  // Way 20 is both a stream and a tree row; it counts once, as a waterway.
  ASSERT_EQ(f.waterways.size(), 1u);
  EXPECT_TRUE(f.tree_rows.empty());
  ASSERT_EQ(f.golf_areas.size(), 1u);
  // Way 22 and relation 41 are the two. Relation 41 gets in by its natural=water tag in spite of
  // golf=hole. Way 15 is not closed, and relation 42 is a route, which is not an area type.
  ASSERT_EQ(f.water.size(), 2u);
  EXPECT_EQ(f.water[0].kind, WaterKind::LateralHazard);
  EXPECT_EQ(f.water[1].area.element, (osm::OsmRef{osm::OsmKind::Relation, 41}));
  EXPECT_EQ(f.woods.size(), 1u);
  // Node 7 is tagged as pin and tree, and the pin wins.
  EXPECT_EQ(f.pins.size(), 1u);
  EXPECT_TRUE(f.trees.empty());
  EXPECT_TRUE(f.tee_points.empty());  // no position
  ASSERT_EQ(f.green_points.size(), 1u);  // a green known only by its point
  EXPECT_EQ(f.green_points[0].element.id, 9);
}

TEST(AreaQueries, PointInRingsLargestRingCentroid) {
  AreaFeature a;
  // Two squares of equal area, the first with a 2 m hole in it, so that ties and holes can both be
  // tested.
  a.outer = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}};
  a.inner = {{{2, 2}, {4, 2}, {4, 4}, {2, 4}}};
  EXPECT_TRUE(point_in_rings(a, {5, 5}));
  EXPECT_FALSE(point_in_rings(a, {3, 3}));
  EXPECT_TRUE(point_in_rings(a, {25, 5}));
  EXPECT_FALSE(point_in_rings(a, {15, 5}));
  // An area without rings contains nothing and is no error here, unlike in largest_ring below.
  EXPECT_FALSE(point_in_rings(AreaFeature{}, {5, 5}));
  EXPECT_FALSE(point_in_ring(std::vector<Point2>{{0, 0}, {10, 0}}, {5, 0}));
  // Addresses are compared because the result refers to a ring inside `a`; it is valid only as
  // long as `a` is.
  EXPECT_EQ(&largest_ring(a), &a.outer[1]);  // equal areas: the later ring
  // Only the largest ring counts: the mean of both squares would be (15, 5).
  EXPECT_EQ(area_centroid(a), (Point2{25, 5}));
  // At least one ring is a precondition, and breaking it ends the process. The text is matched
  // against what the dying process prints.
  EXPECT_DEATH(largest_ring(AreaFeature{}), "une surface a au moins un anneau");
}

TEST(AreaQueries, PrincipalAxis) {
  const auto axis = principal_axis(std::vector<Point2>{{0, 0}, {10, 0}, {10, 2}, {0, 2}});
  ASSERT_TRUE(axis);
  EXPECT_NEAR(axis->direction.x, 1.0, 1e-12);
  EXPECT_NEAR(axis->direction.y, 0.0, 1e-12);
  // Length over width: 10 / 2 = 5.
  EXPECT_NEAR(axis->elongation, 5.0, 1e-9);
  // Listed clockwise, the ring has a negative signed area, which must not upset the result. The
  // axis may point either way, hence the absolute value.
  const auto tall = principal_axis(std::vector<Point2>{{0, 0}, {0, 10}, {2, 10}, {2, 0}});  // clockwise
  ASSERT_TRUE(tall);
  EXPECT_NEAR(std::abs(tall->direction.y), 1.0, 1e-12);
  const auto diagonal = principal_axis(std::vector<Point2>{{0, 0}, {10, 10}, {9, 11}, {-1, 1}});
  ASSERT_TRUE(diagonal);
  EXPECT_NEAR(std::abs(diagonal->direction.x), std::sqrt(0.5), 1e-9);
  // Equal signs on x and y tell this diagonal from the one running the other way, which the
  // absolute value above can't do.
  EXPECT_NEAR(diagonal->direction.x, diagonal->direction.y, 1e-9);
  EXPECT_FALSE(principal_axis(std::vector<Point2>{{0, 0}, {1, 1}}));
  // Three points in a line enclose no area, so they have no axis either.
  EXPECT_FALSE(principal_axis(std::vector<Point2>{{0, 0}, {1, 1}, {2, 2}}));

  AreaFeature a;
  // The small triangle comes first, so an elongation of 5 proves that the largest ring was used.
  a.outer = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {10, 0}, {10, 2}, {0, 2}}};
  const auto axes = area_axes(std::vector<AreaFeature>{a});
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_NEAR(axes[0]->elongation, 5.0, 1e-9);
}

TEST(AreaQueries, HazardDistances) {
  // A hole line along the x axis; a triangle whose nearest vertex lies d m
  // from it while one of its edges passes nearer.
  const std::vector<Polyline> lines = {{{0, 0}, {100, 0}}};
  // Distance is taken from the vertices, not the edges. With d = 61 the edge towards (-300, 20)
  // passes x = 0 at 61 - 41/7, about 55.1 m from the line, yet the area doesn't count as within 60
  // m.
  const auto triangle = [](double d) {
    AreaFeature a;
    a.outer = {{{50, d}, {-300, 20}, {50, 300}}};
    return a;
  };
  struct Case {
    bool water;
    double d;
    std::size_t hazards;
  };
  // Each pair straddles a limit: water stops counting between 59 and 61 m, bunkers between 44 and
  // 46 m.
  for (const Case c : {Case{true, 59, 1}, Case{true, 61, 0}, Case{false, 44, 1}, Case{false, 46, 0}}) {
    Features f;
    if (c.water) {
      f.water.push_back({triangle(c.d), WaterKind::OpenWater});
    } else {
      f.bunkers.push_back(triangle(c.d));
    }
    const auto h = hazard_rings(f, lines);
    ASSERT_EQ(h.size(), c.hazards) << c.water << " " << c.d;
    if (!h.empty() && c.water) {
      EXPECT_EQ(h[0].kind, HazardKind::PenaltyRed);
      EXPECT_EQ(h[0].source, Provenance::Inferred);
    }
  }
  // A line crossing the area counts even far from every vertex.
  AreaFeature big;
  big.outer = {{{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}}};
  // The nearest corner is about 1345 m from the line and the limit is 1 m, so only the crossing
  // can make this true.
  EXPECT_TRUE(near_hole_lines(lines, big, 1));
  // A hole line without points is near nothing.
  EXPECT_FALSE(near_hole_lines(std::vector<Polyline>{{}}, triangle(1), 60));
}

TEST(Tags, NumbersAndAreaRelations) {
  struct Case {
    std::string value;
    std::optional<std::uint32_t> n;
  };
  // 4294967295 is the largest 32-bit value; one more gives no number instead of wrapping round to
  // 0. Leading zeros do not mean octal.
  const Case cases[] = {{" 12b", 12u}, {"b12", std::nullopt}, {"4294967295", 4294967295u},
                        {"4294967296", std::nullopt}, {"007", 7u}, {"", std::nullopt}, {" 3 ", 3u}};
  for (const Case& c : cases) EXPECT_EQ(tag_u32({{"ref", c.value}}, "ref"), c.n) << c.value;
  EXPECT_EQ(tag_u32({}, "ref"), std::nullopt);
  EXPECT_TRUE(is_area_relation({{"type", "multipolygon"}}));
  EXPECT_TRUE(is_area_relation({{"type", "boundary"}}));
  EXPECT_FALSE(is_area_relation({{"type", "route"}}));
  // The type is compared exactly, case included.
  EXPECT_FALSE(is_area_relation({{"type", "Multipolygon"}}));
  EXPECT_FALSE(is_area_relation({}));
}

}  // namespace
}  // namespace lindoveau::features
