// Hole reconstruction: hole numbers, candidates, practice greens, tee-green
// pairing and whole routing runs on small synthetic golfs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lindoveau/routing.hpp"
#include "lindoveau/routing_pairing.hpp"
#include "lindoveau/tests/routing_fixture.hpp"

namespace lindoveau {
namespace {

using namespace testgolf;
using routing::HoleCandidate;
using routing::TeeCandidate;

TEST(RefTagNumber, Cases) {
  struct Case {
    std::optional<std::string> ref;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {{"7", 7u},       {"36", 36u},      {"37", std::nullopt}, {"0", std::nullopt},
                        {"12a", 12u},    {"T3", std::nullopt}, {" 5 ", 5u},      {"99999999999", std::nullopt},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    osm::Tags tags;
    if (c.ref) tags["ref"] = *c.ref;
    EXPECT_EQ(routing::ref_tag_number(tags), c.expected) << c.ref.value_or("(none)");
  }
  EXPECT_EQ(routing::ref_tag_number({}), std::nullopt);
}

TEST(RoutingCandidates, TeeNodesNearTheOutlineAndTeeAxes) {
  features::Features f;
  const AreaFeature golf = area(rect(0, 0, 500, 500));
  f.tee_points = {tee_node({-70, 250}), tee_node({-50, 250}, {{"ref", "4"}}), tee_node({250, 250})};
  // 13 x 10 m (elongation 1.3) and 14.1 x 10 m rectangles.
  f.tees = {area(rect(100, 100, 113, 110), 5, {{"ref", "3"}}), area(rect(200, 100, 214.1, 110), 6)};
  const auto cands = routing::routing_candidates(f, &golf);
  ASSERT_EQ(cands.tees.size(), 4u);
  EXPECT_FALSE(cands.tees[0].axis);
  EXPECT_NEAR(cands.tees[0].elongation, 1.3, 1e-9);
  EXPECT_EQ(cands.tees[0].ref_number, 3u);
  ASSERT_TRUE(cands.tees[1].axis);
  EXPECT_NEAR(std::abs(cands.tees[1].axis->x), 1.0, 1e-9);
  EXPECT_NEAR(cands.tees[1].pos.x, 207.05, 1e-9);
  EXPECT_EQ(cands.tees[2].pos.x, -50.0);  // 50 m outside: kept; 70 m: dropped
  EXPECT_EQ(cands.tees[2].ref_number, 4u);
  EXPECT_EQ(cands.tees[3].pos.x, 250.0);
  EXPECT_EQ(routing::routing_candidates(f, nullptr).tees.size(), 5u);
}

TEST(RoutingCandidates, PracticeGreensAreLeftOut) {
  features::Features f;
  const AreaFeature golf = area(rect(0, 0, 1000, 1000));
  f.greens = {
      green({100, 100}, 1),
      green({200, 100}, 2, {{"name", "PUTTING Green"}}),
      green({300, 100}, 3, {{"description", "Zone d’ENTRAÎNEMENT"}}),
      green({400, 100}, 4, {{"practice", "yes"}}),
      green({500, 100}, 5),   // inside the driving range
      green({500, 1050}, 6),  // 35 m outside the outline: kept
      green({500, 1080}, 7),  // 65 m outside: left out
      green({600, 100}, 8, {{"name", "Trou 8"}}),
  };
  f.driving_ranges = {area(rect(450, 50, 550, 150))};
  EXPECT_EQ(routing::course_greens(f, &golf), (std::vector<std::size_t>{0, 5, 7}));
  EXPECT_EQ(routing::course_greens(f, nullptr), (std::vector<std::size_t>{0, 5, 6, 7}));
}

TEST(RoutingCandidates, GreensWithoutTeesGiveNoCourse) {
  features::Features f;
  f.golf_areas = {area(rect(0, 0, 500, 500))};
  f.greens = {green({100, 300}, 1), green({300, 300}, 2)};
  EXPECT_TRUE(routing::route_holes(f, &f.golf_areas[0], {}).empty());
}

TEST(PairPricing, SoftmaxPenaltyHoleNumbersAndLimit) {
  features::Features f;
  f.greens = {green({0, 0}, 1, {{"ref", "7"}}), green({0, 500}, 2)};
  std::vector<TeeCandidate> tees(4);
  tees[1].ref_number = 7;
  tees[2].ref_number = 8;
  const routing::RoutingParams params;
  // Only a synthetic tee (index 3, R = 3) reaches green 1: ln 1 + 2 = 2.
  auto only_synth = routing::price_candidates({{3, -1.7, {{0, 0}, {1, 1}}, {}}}, 1, tees, 3, f, params);
  ASSERT_EQ(only_synth.size(), 1u);
  EXPECT_DOUBLE_EQ(only_synth[0].cost, 2.0);
  // Two real tees of equal score share ln 2; the ref 7 pair loses 1.5, the
  // ref 8 pair gains 2; tee 0 has no ref.
  auto refs = routing::price_candidates(
      {{0, 1.0, {{0, 0}, {1, 1}}, {}}, {1, 1.0, {{0, 0}, {1, 1}}, {}}, {2, 1.0, {{0, 0}, {1, 1}}, {}}}, 0, tees, 3,
      f, params);
  ASSERT_EQ(refs.size(), 3u);
  const double l3 = std::log(3.0);
  EXPECT_NEAR(refs[0].cost, l3, 1e-12);
  EXPECT_NEAR(refs[1].cost, 0.0, 1e-12);  // max(ln 3 - 1.5, 0)
  EXPECT_NEAR(refs[2].cost, l3 + 2.0, 1e-12);
  // A candidate costing exactly the limit is dropped.
  routing::RoutingParams tight = params;
  tight.max_pair_cost = 2.0;
  EXPECT_TRUE(routing::price_candidates({{3, 5.0, {{0, 0}, {1, 1}}, {}}}, 1, tees, 3, f, tight).empty());
}

// Hole 1: tee 0 -> green 0; hole 2: tee 1 -> green 1.
struct TwoHoles {
  features::Features f;
  std::vector<TeeCandidate> tees;
  std::vector<HoleCandidate> holes;
  std::vector<std::size_t> greens{0, 1};
  TwoHoles(double walk_back, double cost) {
    f.greens = {green({0, 300}, 1), green({600, 300}, 2)};
    tees.resize(2);
    tees[0].pos = {615 + walk_back, 300};  // east of green 1
    tees[1].pos = {0, 330};                // 15 m north of green 0
    holes.push_back({{tees[0].pos, {0, 300}}, {}, cost, 0, 0});
    holes.push_back({{tees[1].pos, {600, 300}}, {}, cost, 1, 1});
  }
};

TEST(Pairing, TwoHolesCloseOneLoopStartingAfterTheFirstGreen) {
  TwoHoles g(10.0, 0.5);
  const auto loops = routing::pair_tees_greens(g.tees, g.greens, g.holes, g.f, {});
  ASSERT_EQ(loops.size(), 1u);
  ASSERT_EQ(loops[0].size(), 2u);
  EXPECT_EQ(loops[0][0].green, 1u);  // walked to tee 1 from green 0
  EXPECT_EQ(loops[0][1].green, 0u);
}

TEST(Pairing, WalkCostsDecideWhetherTheLoopPays) {
  // Walk back of w metres costs max(w - 15, 0) / 100; the other walk is 15 m
  // (free); the loop pays when 2 * cost + walk cost < 2 * 4. Beyond 700 m
  // the walk is forbidden (a hole closing on itself walks 585 m or more).
  struct Case {
    double walk, cost;
    std::vector<std::size_t> greens_played;
  };
  const Case cases[] = {{115.0, 3.45, {1, 0}}, {115.0, 3.55, {}}, {700.0, 0.0, {1, 0}}, {701.0, 0.0, {}},
                        {10.0, 3.99, {1, 0}}};
  for (const Case& c : cases) {
    TwoHoles g(c.walk, c.cost);
    std::vector<std::size_t> played;
    for (const auto& loop : routing::pair_tees_greens(g.tees, g.greens, g.holes, g.f, {})) {
      for (const auto& h : loop) played.push_back(h.green);
    }
    EXPECT_EQ(played, c.greens_played) << c.walk << " " << c.cost;
  }
}

TEST(Pairing, NoCandidateLeavesEveryGreenUnpaired) {
  TwoHoles g(10.0, 0.5);
  EXPECT_TRUE(routing::pair_tees_greens(g.tees, g.greens, {}, g.f, {}).empty());
}

// Two parallel holes 40 m apart, played south to north then back.
features::Features two_hole_golf() {
  features::Features f;
  f.golf_areas = {area(rect(-200, -300, 300, 500))};
  f.greens = {green({0, 300}, 101), green({40, 20}, 102)};
  f.tee_points = {tee_node({0, 0}), tee_node({40, 310})};
  return f;
}

TEST(RouteHoles, TwoHoleLoopBecomesOneCourse) {
  const features::Features f = two_hole_golf();
  const auto courses = routing::route_holes(f, &f.golf_areas[0], {});
  ASSERT_EQ(courses.size(), 1u);
  ASSERT_EQ(courses[0].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& h = courses[0][i];
    EXPECT_EQ(h.ref_number, i + 1);
    EXPECT_FALSE(h.name);
    EXPECT_FALSE(h.par);
    EXPECT_EQ(h.tags.at("lindoveau:inferred"), "yes");
    EXPECT_EQ(h.tags.at("lindoveau:course"), "1");
    EXPECT_EQ(h.tags.at("lindoveau:cost"), "0.00");  // the only tee of its green
    EXPECT_FALSE(h.tags.contains("lindoveau:synthetic_tee"));
    EXPECT_EQ(h.tags.size(), 3u);
    ASSERT_GE(h.points.size(), 2u);
  }
  // Both holes are present: one ends on each green, starting at its tee.
  const auto& a = courses[0][0].element.id == 101 ? courses[0][0] : courses[0][1];
  const auto& b = courses[0][0].element.id == 101 ? courses[0][1] : courses[0][0];
  EXPECT_EQ(a.points.front(), (Point2{0, 0}));
  EXPECT_EQ(a.points.back(), (Point2{0, 300}));
  EXPECT_EQ(b.points.front(), (Point2{40, 310}));
  EXPECT_EQ(b.element.id, 102);
}

TEST(RouteHoles, GreenRefsOrderTheCourse) {
  for (const auto& [ref_a, ref_b, first] : {std::tuple{"2", "1", 102}, std::tuple{"1", "2", 101}}) {
    features::Features f = two_hole_golf();
    f.greens[0].tags["ref"] = ref_a;
    f.greens[1].tags["ref"] = ref_b;
    const auto courses = routing::route_holes(f, &f.golf_areas[0], {});
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses[0][0].element.id, first);
    EXPECT_EQ(courses[0][0].ref_number, 1u);
  }
}

TEST(RouteHoles, BackTeeExtendsTheLineWithinItsCorridor) {
  struct Case {
    Point2 back;
    bool taken;
  };
  // Hole from (0, 0) north to (0, 300): 100 m behind and 5 m aside fits
  // (limit 14 m); 20 m aside does not; 160 m behind is too far.
  const Case cases[] = {{{5, -100}, true}, {{20, -100}, false}, {{0, -160}, false}};
  for (const Case& c : cases) {
    features::Features f = two_hole_golf();
    f.tee_points.push_back(tee_node(c.back));
    routing::RoutingParams params;
    params.synthetic_tee_penalty = std::numeric_limits<double>::infinity();
    const auto courses = routing::route_holes(f, &f.golf_areas[0], params);
    ASSERT_EQ(courses.size(), 1u);
    bool found = false;
    for (const auto& h : courses[0]) {
      if (h.element.id != 101) continue;
      found = true;
      EXPECT_EQ(h.points.front() == c.back, c.taken) << c.back.x << "," << c.back.y;
      EXPECT_EQ(h.points.back(), (Point2{0, 300}));
    }
    EXPECT_TRUE(found);
  }
}

TEST(RouteHoles, SyntheticTeeBehindAFairwayStartsTheUnteedHole) {
  // Green 1 has no mapped tee in reach; its fairway runs north and ends
  // where a synthetic tee is proposed, next to green 0.
  features::Features f;
  f.golf_areas = {area(rect(-200, -300, 300, 500))};
  f.greens = {green({0, 300}, 101), green({35, 20}, 102)};
  f.fairways = {area(rect(20, 60, 50, 156), 7)};
  f.tee_points = {tee_node({0, 0})};
  const auto courses = routing::route_holes(f, &f.golf_areas[0], {});
  ASSERT_EQ(courses.size(), 1u);
  ASSERT_EQ(courses[0].size(), 2u);
  int synthetic = 0;
  for (const auto& h : courses[0]) {
    if (h.element.id != 102) continue;
    ++synthetic;
    EXPECT_EQ(h.tags.at("lindoveau:synthetic_tee"), "yes");
    EXPECT_EQ(h.tags.at("lindoveau:cost"), "2.00");  // ln 1 + penalty
    EXPECT_EQ(h.points.front(), (Point2{35, 242}));
  }
  EXPECT_EQ(synthetic, 1);

  routing::RoutingParams no_synthetic;
  no_synthetic.synthetic_tee_penalty = std::numeric_limits<double>::infinity();
  const auto plain = routing::route_holes(f, &f.golf_areas[0], no_synthetic);
  for (const auto& course : plain) {
    for (const auto& h : course) {
      EXPECT_FALSE(h.tags.contains("lindoveau:synthetic_tee"));
      EXPECT_EQ(h.element.id, 101);
    }
  }
}

TEST(RouteHoles, EighteenHolesAroundACircleMakeOneCourse) {
  // Tee k on a circle of radius 600 m; hole k ends 35 m before tee k + 1.
  features::Features f;
  f.golf_areas = {area(rect(-800, -800, 800, 800))};
  constexpr double pi = 3.14159265358979323846;
  auto at = [](int k) {
    const double a = 2.0 * pi * k / 18.0;
    return Point2{600.0 * std::cos(a), 600.0 * std::sin(a)};
  };
  for (int k = 0; k < 18; ++k) {
    const Point2 t = at(k), n = at(k + 1);
    const double d = std::hypot(n.x - t.x, n.y - t.y);
    const Point2 g{n.x - 35.0 * (n.x - t.x) / d, n.y - 35.0 * (n.y - t.y) / d};
    f.greens.push_back(green(g, 1000 + k));
    f.tee_points.push_back(tee_node(t));
  }
  const auto courses = routing::route_holes(f, &f.golf_areas[0], {});
  ASSERT_EQ(courses.size(), 1u);
  ASSERT_EQ(courses[0].size(), 18u);
  const std::int64_t first = courses[0][0].element.id;
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(courses[0][i].element.id, 1000 + (first - 1000 + static_cast<std::int64_t>(i)) % 18) << i;
    EXPECT_EQ(courses[0][i].ref_number, i + 1);
  }
}

}  // namespace
}  // namespace lindoveau
