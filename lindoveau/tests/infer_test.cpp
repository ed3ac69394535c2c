// Hole inference: greens, tees, play lines, pars, numbers and hazards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lindoveau/infer.hpp"
#include "vask/geom.hpp"

namespace lindoveau::infer {
namespace {

features::AreaFeature square(Point2 c, double half, osm::Tags tags = {}) {
  features::AreaFeature a;
  a.outer.push_back({{c.x - half, c.y - half}, {c.x + half, c.y - half}, {c.x + half, c.y + half}, {c.x - half, c.y + half}});
  a.tags = std::move(tags);
  return a;
}

features::OsmHole hole_line(std::vector<Point2> points) {
  features::OsmHole h;
  h.points = std::move(points);
  return h;
}

features::PointFeature tee_node(Point2 p, osm::Tags tags = {}) { return {p, {}, std::move(tags)}; }

TEST(Infer, LengthToEnd) {
  // Straight to the end of the nearest segment, then along the line.
  const std::vector<Point2> line{{0, 0}, {100, 0}, {100, 50}};
  EXPECT_DOUBLE_EQ(length_to_end({30, 4}, line), std::hypot(70.0, 4.0) + 50.0);
  EXPECT_DOUBLE_EQ(length_to_end({-10, 0}, line), 160.0);
  EXPECT_DOUBLE_EQ(length_to_end({130, 20}, line), std::hypot(30.0, 30.0));  // beside the second leg
  EXPECT_EQ(length_to_end({1, 1}, std::vector<Point2>{{0, 0}}), 0.0);
}

// A tee beside the line plays straight to the line ahead of it: never longer
// than the back of its green, and the play line starts at the tee that
// measures longest that way.
TEST(Infer, TeesBesideTheLineMeasureStraight) {
  struct Case {
    const char* what;
    std::vector<Point2> line;
    std::vector<Point2> tees;
    std::vector<double> lengths;  // longest first, with the tee first in the list
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      // 25 m beside a straight hole, 22 m ahead of its start: the sideways
      // leg added would make it 303 m and start the line there.
      {"droit", {{0, 0}, {300, 0}}, {{22, 25}, {0, 0}}, {300.0, 279.1}, {1, 0}},
      // A dogleg: a tee beside the first leg, one beside the corner and a
      // back tee behind and beside the line's start, which starts the line.
      {"dogleg",
       {{0, 0}, {200, 0}, {200, 200}},
       {{20, 25}, {0, 0}, {180, -25}, {-25, 8}},
       {425.1, 400.0, 381.7, 232.0},
       {3, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    features::Features f;
    for (const Point2 t : c.tees) f.tee_points.push_back(tee_node(t));
    const Point2 end = c.line.back();
    f.greens.push_back(square(end, 10));
    const auto h = synthesize_tees(std::vector{hole_line(c.line)}, f, {}, false)[0];
    ASSERT_EQ(h.tees.size(), c.tees.size()) << c.what;
    for (std::size_t i = 0; i < h.tees.size(); ++i) {
      EXPECT_EQ(h.tees[i].pos, c.tees[c.order[i]]) << c.what << " " << i;
      EXPECT_NEAR(h.tees[i].length_m, c.lengths[i], 1e-9) << c.what << " " << i;
      EXPECT_NEAR(h.tees[i].length_m, length_to_end(h.tees[i].pos, h.path), 0.05) << c.what << " " << i;
    }
    EXPECT_EQ(h.path.front(), c.tees[c.order[0]]) << c.what;
    EXPECT_EQ(h.path.size(), c.line.size()) << c.what;
    if (c.line.size() == 2) {
      // On a straight hole no tee plays longer than the back of the green.
      for (const auto& t : h.tees) EXPECT_LE(t.length_m, std::hypot(end.x + 10 - t.pos.x, end.y - t.pos.y)) << c.what;
    }
  }
}

TEST(Infer, GreenChoice) {
  features::Features f;
  f.greens.push_back(square({402, 0}, 10));  // line end inside
  f.greens.push_back(square({415, 0}, 1));   // nearer centre, but outside
  const std::vector<features::OsmHole> holes{hole_line({{0, 0}, {400, 0}})};
  auto out = synthesize_tees(holes, f, {}, false);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].green, f.greens[0].outer[0]);
  EXPECT_EQ(out[0].green_source, vask::Provenance::Osm);

  for (const auto& [gap, mapped] : {std::pair{45.0, true}, std::pair{45.1, false}}) {
    features::Features g;
    g.greens.push_back(square({400 + gap + 5, 0}, 5));
    out = synthesize_tees(holes, g, {}, true);
    EXPECT_EQ(out[0].green_source, mapped ? vask::Provenance::Osm : vask::Provenance::Estimated) << gap;
    EXPECT_EQ(out[0].path_source, vask::Provenance::Estimated);
    if (!mapped) {
      ASSERT_EQ(out[0].green.size(), 16u);
      EXPECT_NEAR(out[0].green[4].x, 400.0, 1e-9);
      EXPECT_NEAR(out[0].green[4].y, 12.0, 1e-9);
      EXPECT_EQ(out[0].tees[0].source, vask::Provenance::Osm);  // fallback tee of a mapped line
      EXPECT_EQ(out[0].tees[0].name, "standard");
    }
  }
}

TEST(Infer, GreenPointsCentreTheEstimatedGreen) {
  const std::vector<features::OsmHole> holes{hole_line({{0, 0}, {400, 0}})};
  for (const auto& [gap, centred] : {std::pair{45.0, true}, std::pair{45.1, false}}) {
    features::Features f;
    f.green_points = {{{400, gap}, {}, {}}};
    const auto out = synthesize_tees(holes, f, {}, false);
    EXPECT_EQ(out[0].green_source, vask::Provenance::Estimated) << gap;
    EXPECT_NEAR(out[0].path.back().x, 400.0, 1e-9) << gap;
    EXPECT_NEAR(out[0].path.back().y, centred ? gap : 0.0, 1e-9) << gap;
  }
  // The nearest point wins; the first one on equal distances.
  features::Features f;
  f.green_points = {{{410, 0}, {}, {}}, {{390, 0}, {}, {}}, {{403, 0}, {}, {}}, {{400, 3}, {}, {}}};
  const Point2 g = synthesize_tees(holes, f, {}, false)[0].path.back();
  EXPECT_NEAR(g.x, 403.0, 1e-9);
  EXPECT_NEAR(g.y, 0.0, 1e-9);
}

TEST(Infer, TeesNearerToAnotherCourseAreNotTaken) {
  features::Features f;
  f.tee_points = {tee_node({0, 0}), tee_node({-10, 20})};
  const std::vector<features::OsmHole> holes{hole_line({{0, 0}, {300, 0}})};
  EXPECT_EQ(synthesize_tees(holes, f, {}, false)[0].tees.size(), 2u);
  // Another course's hole starts at the second tee: it stays with that hole.
  const std::vector<features::Polyline> others{{{-10, 20}, {-200, 300}}};
  const auto out = synthesize_tees(holes, f, {}, false, others);
  ASSERT_EQ(out[0].tees.size(), 1u);
  EXPECT_EQ(out[0].tees[0].pos, (Point2{0, 0}));
}

TEST(Infer, DoglegTeeLengthsMatchThePlayLine) {
  // Two tees at about the same distance from the corner, one beside the
  // other, and a forward tee: the lengths are those of the stored line.
  features::Features f;
  f.tee_points = {tee_node({-200, 0}), tee_node({-195, 30}), tee_node({-120, 2})};
  const std::vector<features::OsmHole> holes{hole_line({{-200, 0}, {0, 0}, {0, 200}})};
  const auto out = synthesize_tees(holes, f, {}, false);
  const auto& h = out[0];
  ASSERT_EQ(h.tees.size(), 3u);
  for (const auto& t : h.tees) EXPECT_NEAR(t.length_m, length_to_end(t.pos, h.path), 0.05) << t.name;
  for (std::size_t i = 1; i < h.tees.size(); ++i) EXPECT_GE(h.tees[i - 1].length_m, h.tees[i].length_m);
  EXPECT_TRUE(std::any_of(h.tees.begin(), h.tees.end(), [&](const InferredTee& t) { return t.pos == h.path.front(); }));
  EXPECT_EQ(h.tees[2].name, "forward");
}

TEST(Infer, TeesLengthsParAndNames) {
  features::Features f;
  f.tee_points = {tee_node({20, 0}), tee_node({50, 0}), tee_node({90, 0}), tee_node({52, 2}),
                  tee_node({320, 0}) /* 20 % of the line */, tee_node({100, 31})};
  const std::vector<features::OsmHole> holes{hole_line({{0, 0}, {400, 0}})};
  const auto out = synthesize_tees(holes, f, {}, false);
  const auto& h = out[0];
  ASSERT_EQ(h.tees.size(), 3u);
  EXPECT_NEAR(h.tees[0].length_m, 380.0, 1e-9);
  EXPECT_NEAR(h.tees[1].length_m, 350.0, 1e-9);
  EXPECT_NEAR(h.tees[2].length_m, 310.0, 1e-9);
  EXPECT_EQ(h.tees[0].name, "back");
  EXPECT_EQ(h.tees[1].name, "middle");
  EXPECT_EQ(h.tees[2].name, "forward");
  EXPECT_EQ(h.par, 4u);
  EXPECT_EQ(h.par_source, vask::Provenance::Inferred);
  ASSERT_EQ(h.path.size(), 2u);
  EXPECT_EQ(h.path.front(), (Point2{20, 0}));
  ASSERT_EQ(h.pins.size(), 4u);
  EXPECT_EQ(h.handicap, 1u);
  EXPECT_EQ(h.handicap_source, vask::Provenance::Estimated);
}

TEST(Infer, SyntheticTeeAndMappedValues) {
  features::OsmHole line = hole_line({{0, 0}, {150, 0}});
  line.tags["lindoveau:synthetic_tee"] = "yes";
  line.par = 5;
  line.handicap = 7;
  line.name = "Le Lac";
  const std::vector<features::OsmHole> holes{line};
  const auto out = synthesize_tees(holes, {}, {}, true);
  EXPECT_EQ(out[0].tees[0].source, vask::Provenance::Estimated);
  EXPECT_EQ(out[0].par, 5u);
  EXPECT_EQ(out[0].par_source, vask::Provenance::Osm);
  EXPECT_EQ(out[0].name, "Le Lac");
  // One hole cannot keep index 7: the whole course is re-indexed.
  EXPECT_EQ(out[0].handicap, 1u);
}

TEST(Infer, ParFromLength) {
  const std::pair<double, std::uint32_t> cases[] = {{228.6, 3}, {228.7, 4}, {429.768, 4}, {630.936, 5}, {700.0, 6}};
  for (const auto& [length, par] : cases) EXPECT_EQ(par_from_length(length), par) << length;
}

TEST(Infer, NumbersFromRefs) {
  std::vector<features::OsmHole> holes;
  const std::optional<std::uint32_t> refs[] = {3, std::nullopt, 1};
  for (int i = 0; i < 3; ++i) {
    holes.push_back(hole_line({{0, 1000.0 * i}, {300, 1000.0 * i}}));
    holes.back().ref_number = refs[i];
    holes.back().name = std::to_string(i);
  }
  const auto out = synthesize_tees(holes, {}, {}, false);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, "2");
  EXPECT_EQ(out[1].name, "1");
  EXPECT_EQ(out[2].name, "0");
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].number, i + 1);
}

TEST(Infer, NameTees) {
  std::vector<InferredTee> tees(3);
  tees[0].name = "white";
  tees[1].name = "yellow";
  name_tees(tees);
  EXPECT_EQ(tees[2].name, "T3");
  std::vector<InferredTee> two(2);
  name_tees(two);
  EXPECT_EQ(two[0].name, "back");
  EXPECT_EQ(two[1].name, "forward");
  std::vector<InferredTee> four(4), six(6);
  name_tees(four);
  name_tees(six);
  EXPECT_EQ(four[0].name, "championship");
  EXPECT_EQ(six[5].name, "T6");
}

// A strip 8 m wide around the x axis, from x0 to x1.
features::AreaFeature strip(double x0, double x1, osm::Tags tags = {}) {
  features::AreaFeature a;
  a.outer.push_back({{x0, -4}, {x1, -4}, {x1, 4}, {x0, 4}});
  a.tags = std::move(tags);
  return a;
}

TEST(Infer, TeeAreasWhereHoleLinesStart) {
  const std::vector<features::Polyline> lines{{{0, 0}, {300, 0}}};
  struct Case {
    const char* what;
    features::AreaFeature area;
    std::vector<features::PointFeature> points;
    std::vector<Point2> tees;  // positions, in order
  };
  const std::vector<Case> cases = {
      {"long strip", strip(-4, 46, {{"tee", "white"}}), {}, {{0, 0}, {20.5, 0}, {41, 0}}},
      {"strip holding two boxes", strip(-4, 30), {}, {{0, 0}, {25, 0}}},
      {"a box", square({3, 0}, 5), {}, {{0, 0}}},
      {"boxes mapped as points", strip(-4, 46), {tee_node({30, 1})}, {{0, 0}}},
      {"no line starts inside", strip(10, 60), {}, {{35, 0}}},
  };
  for (const Case& c : cases) {
    const auto out = tee_area_candidates_of_lines(std::vector{c.area}, c.points, lines);
    ASSERT_EQ(out.size(), c.tees.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].pos.x, c.tees[i].x, 0.5) << c.what << " " << i;
      EXPECT_NEAR(out[i].pos.y, c.tees[i].y, 1e-9) << c.what << " " << i;
    }
  }
  // The back tee keeps the strip's colour; the boxes in front have none.
  const auto coloured = tee_area_candidates_of_lines(std::vector{cases[0].area}, {}, lines);
  EXPECT_EQ(coloured[0].colour, "white");
  EXPECT_EQ(coloured[2].colour, std::nullopt);

  // The whole hole: the back tee is where the line starts, not the strip's
  // centre 21 m ahead; three tees longest first.
  features::Features f;
  f.tees = {cases[0].area};
  const auto hole = synthesize_tees(std::vector{hole_line({{0, 0}, {300, 0}})}, f, {}, false)[0];
  ASSERT_EQ(hole.tees.size(), 3u);
  EXPECT_EQ(hole.path.front(), (Point2{0, 0}));
  EXPECT_NEAR(hole.tees[0].length_m, 300.0, 0.1);
  EXPECT_NEAR(hole.tees[2].length_m, 259.0, 0.6);
  EXPECT_EQ(hole.tees[0].name, "white");
  EXPECT_EQ(hole.tees[1].name, "T2");
}

TEST(Infer, AssignCandidatesAndDedup) {
  // Two parallel holes 45 m apart.
  const std::vector<Polyline> lines{{{0, 0}, {300, 0}}, {{0, 45}, {300, 45}}};
  const auto sides = tee_side_segments(lines);
  EXPECT_EQ(sides[0].back(), (Point2{135, 0}));
  const std::vector<MappedTee> c{{{50, 20}, {}}, {{50, 22.5}, {}}, {{50, -25}, {}}, {{50, -35}, {}}};
  const auto kept0 = assign_candidates(c, 0, sides, lines);
  const auto kept1 = assign_candidates(c, 1, sides, lines);
  ASSERT_EQ(kept0.size(), 3u);  // 20 m and 22.5 m (tie) and 25 m
  ASSERT_EQ(kept1.size(), 1u);  // only the tie
  EXPECT_EQ(kept1[0].pos, (Point2{50, 22.5}));

  std::vector<InferredTee> tees{{"", {}, {0, 0}, 420, {}}, {"", {}, {3, 0}, 418, {}}, {"", {}, {40, 0}, 380, {}}};
  const auto d = dedup_points(tees);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].length_m, 380);
}

TEST(Infer, HazardsOfHole) {
  const std::vector<Point2> path{{0, 0}, {400, 0}};
  features::HazardRing pond{{{100, 45}, {120, 45}, {120, 60}, {100, 60}}, 4};
  // Every vertex more than 50 m away although an edge passes at 30 m.
  features::HazardRing far{{{-60, 30}, {460, 30}, {460, 60}, {-60, 60}}, 5};
  features::HazardRing crossed{{{200, -100}, {210, -100}, {210, 100}, {200, 100}}, 6};
  const std::vector<features::HazardRing> hazards{pond, far, crossed};
  // Only the line's points are tested inside, not its segments.
  EXPECT_EQ(hazards_of_hole(hazards, path), (std::vector<std::uint32_t>{4}));
  const std::vector<Point2> bent{{0, 0}, {205, 0}, {400, 0}};
  EXPECT_EQ(hazards_of_hole(hazards, bent), (std::vector<std::uint32_t>{4, 6}));
  EXPECT_FALSE(line_touches(std::vector<Point2>{{0, 0}, {10, 0}}, std::vector<Point2>{{0, 55}, {10, 55}, {5, 60}}));
}

}  // namespace
}  // namespace lindoveau::infer
