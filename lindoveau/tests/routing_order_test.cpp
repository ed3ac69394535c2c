// Hole order: tees along a hole, walks, exact tours, loop merging, clubhouse
// and first hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "common/random.hpp"
#include "lindoveau/routing_order.hpp"
#include "lindoveau/routing_support.hpp"
#include "lindoveau/tests/routing_fixture.hpp"

namespace lindoveau {
namespace {

using namespace testgolf;
using routing::HoleCandidate;
using routing::Loop;
using routing::TeeCandidate;
using routing::WalkMatrix;

// Marks a walk that cannot be taken, and an absent limit or a not yet found minimum.
constexpr double inf = std::numeric_limits<double>::infinity();

// Cell a * n + b holds the walk from hole a to hole b, so the matrix need not be symmetric. The
// infinite diagonal keeps a hole from following itself.
WalkMatrix matrix(std::size_t n, double fill) {
  WalkMatrix m;
  m.n = n;
  m.values.assign(n * n, fill);
  for (std::size_t i = 0; i < n; ++i) m.values[i * n + i] = inf;
  return m;
}

// Counts the walk from the last hole back to the first, as a loop is closed. It reads costs
// through w, which caps them at 5000, so that tours are compared on capped walks.
double tour_length(const Loop& l, const WalkMatrix& m) {
  double s = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) s += m.w(l[i], l[(i + 1) % l.size()]);
  return s;
}

// The hole runs 300 m north from (0, 0), and each tee probes one limit of the corridor around its
// start. Tee 4 sits exactly on the forward limit, min(135, 100) = 100, and is kept. Tee 6 has an
// axis about 37° off the line, since the dot product is 0.8, and passes, while the perpendicular
// axis of tee 5 does not.
TEST(TeesAlongLine, CorridorAndAxis) {
  HoleCandidate hole{{{0, 0}, {0, 100}, {0, 300}}, {}, 0.0, 0, 0};
  std::vector<TeeCandidate> tees(7);
  tees[0].pos = {0, 0};      // the hole's own tee
  tees[1].pos = {5, -100};   // behind: across 5 <= 13
  tees[2].pos = {14, -100};  // too far aside
  tees[3].pos = {0, -151};   // too far behind
  tees[4].pos = {2, 100};    // ahead up to min(0.45 * 300, 100)
  tees[5].pos = {0, -50};
  tees[5].axis = Point2{1, 0};  // crosswise
  tees[6].pos = {0, -60};
  tees[6].axis = Point2{0.6, 0.8};
  EXPECT_EQ(routing::tees_along_line(hole, tees), (std::vector<std::size_t>{1, 4, 6}));
  // A lined-up tee that starts another hole is left out; the own tee ends the list.
  EXPECT_EQ(routing::tees_of_hole(std::span(&hole, 1), tees, std::vector<std::size_t>{0, 4}),
            (std::vector<std::vector<std::size_t>>{{1, 6, 0}}));
}

// Rows are the hole just finished and columns the hole to reach, with the nearest of its tees
// deciding. Distances start at the green's edge: green 1 begins at (85, 285), which gives
// hypot(85, 285) to the tee at (0, 0). A tee inside the green costs nothing.
TEST(WalkMatrix, GreenToNearestTeeOfTheOtherHole) {
  features::Features f;
  f.greens = {green({0, 300}, 1), green({100, 300}, 2)};
  std::vector<TeeCandidate> tees(3);
  tees[0].pos = {0, 0};
  tees[1].pos = {100, 0};
  tees[2].pos = {5, 300};  // inside green 0
  const std::vector<HoleCandidate> holes = {{{{0, 0}, {0, 300}}, {}, 0, 0, 0}, {{{100, 0}, {100, 300}}, {}, 0, 1, 1}};
  const std::vector<std::vector<std::size_t>> sets = {{0}, {1, 2}};
  const WalkMatrix m = routing::walk_matrix(holes, sets, tees, f);
  EXPECT_EQ(m.raw(0, 0), inf);
  EXPECT_EQ(m.raw(0, 1), 0.0);
  EXPECT_NEAR(m.raw(1, 0), std::hypot(85.0, 285.0), 1e-9);
  // The raw diagonal is infinite, but w caps it so that sums stay finite.
  EXPECT_EQ(m.w(0, 0), 5000.0);
}

TEST(OrderHoles, ShortLoopsKeepTheirOrderLongerOnesGetTheExactTour) {
  // Holes on a circle, listed in a scrambled order.
  const std::size_t n = 8;
  WalkMatrix m = matrix(n, 0.0);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (a != b) {
        // Steps forward from a to b around the circle; adding n first keeps the unsigned
        // subtraction from wrapping.
        const std::size_t d = (b + n - a) % n;
        m.values[a * n + b] = d == 1 ? 10.0 : 100.0 * static_cast<double>(d);
      }
  // Three holes stay as given even though 0, 1, 2 would cost 620 against 1600. From four holes on
  // the cheapest tour is returned, starting at the loop's first hole.
  EXPECT_EQ(routing::order_holes({0, 2, 1}, m), (Loop{0, 2, 1}));
  EXPECT_EQ(routing::order_holes({0, 2, 1, 3}, m), (Loop{0, 1, 2, 3}));
  EXPECT_EQ(routing::order_holes({3, 6, 1, 0, 7, 2, 5, 4}, m), (Loop{3, 4, 5, 6, 7, 0, 1, 2}));
}

// Compares lengths instead of orders, because several tours may tie. Costs go up to 6999, so some
// exceed the 5000 cap.
TEST(OrderHoles, ExactTourMatchesBruteForce) {
  common::SplitMix64 rng{11};
  for (int trial = 0; trial < 30; ++trial) {
    const std::size_t n = 4 + rng.next_u64() % 4;
    WalkMatrix m = matrix(n, 0.0);
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = 0; b < n; ++b)
        if (a != b) m.values[a * n + b] = static_cast<double>(rng.next_u64() % 7000);
    Loop loop(n);
    std::iota(loop.begin(), loop.end(), 0);
    const Loop got = routing::order_holes(loop, m);
    ASSERT_EQ(got.front(), 0u);
    // Hole 0 stays in front, as a closed tour has the same length from any start; that leaves at
    // most 6! = 720 orders. The rest must begin sorted, or next_permutation would skip some.
    Loop rest(loop.begin() + 1, loop.end());
    double best = inf;
    do {
      Loop t{0};
      t.insert(t.end(), rest.begin(), rest.end());
      best = std::min(best, tour_length(t, m));
    } while (std::next_permutation(rest.begin(), rest.end()));
    EXPECT_DOUBLE_EQ(tour_length(got, m), best) << trial;
  }
}

// The cheap walks form the ring 0, 1, … n-1 and the loop is handed over backwards. With 18 holes
// the ring is found; with 19 the loop must come back untouched, whatever it would save.
TEST(OrderGroups, EighteenReorderedNineteenNot) {
  for (std::size_t n : {18u, 19u}) {
    WalkMatrix m = matrix(n, 1000.0);
    Loop loop{0};
    for (std::size_t i = n - 1; i >= 1; --i) loop.push_back(i);  // reversed order
    for (std::size_t i = 0; i + 1 < n; ++i) m.values[i * n + i + 1] = 1.0;
    m.values[(n - 1) * n] = 1.0;
    const auto out = routing::order_groups({loop}, m);
    Loop sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    EXPECT_EQ(out[0], n == 18 ? sorted : loop) << n;
  }
}

// Loops of the given sizes; links inside a loop cost 100, across loops x.
std::pair<std::vector<Loop>, WalkMatrix> loops_of(std::vector<std::size_t> sizes, double x) {
  // Numbers holes consecutively across loops: sizes {9, 9} give 0 to 8 and 9 to 17.
  std::size_t n = 0;
  std::vector<Loop> loops;
  for (std::size_t s : sizes) {
    Loop l(s);
    std::iota(l.begin(), l.end(), n);
    n += s;
    loops.push_back(l);
  }
  WalkMatrix m = matrix(n, x);
  for (const Loop& l : loops)
    for (std::size_t a : l)
      for (std::size_t b : l)
        if (a != b) m.values[a * n + b] = 100.0;
  return {loops, m};
}

// Joining two loops replaces two inner links of 100 by two crossings. For {9, 9} a crossing of 225
// adds 250 m and merges, while 230 adds 260 m and does not. Loops as small as 3 join at any of the
// crossings tried, but not onto 19 holes, and {10, 10} stays apart although the junction adds
// nothing. Unmerged courses come out largest first.
TEST(MergeLoops, AdmissiblePairsAndTheWalkingLimit) {
  struct Case {
    std::vector<std::size_t> sizes;
    double cross;  // a junction adds 2 * cross - 200 metres
    std::vector<std::size_t> courses;
  };
  const Case cases[] = {
      {{9, 9}, 225.0, {18}},        {{9, 9}, 230.0, {9, 9}},   {{16, 3}, 9000.0, {19}},
      {{3, 18}, 9000.0, {21}},      {{3, 19}, 100.0, {19, 3}}, {{10, 10}, 100.0, {10, 10}},
      {{4, 6, 2}, 300.0, {12}},
  };
  for (const Case& c : cases) {
    auto [loops, m] = loops_of(c.sizes, c.cross);
    const auto courses = routing::merge_loops(loops, m, 18);
    std::vector<std::size_t> sizes;
    for (const auto& course : courses) sizes.push_back(course.size());
    EXPECT_EQ(sizes, c.courses) << c.sizes[0] << "+" << c.sizes[1] << " @" << c.cross;
  }
}

// The junction drops the links 1 to 2 and 5 to 6, so loop B is entered at 6 and walked round in
// its own direction, 6, 7, 4, 5, before A resumes at 2. Both loops keep their inner order.
TEST(MergeLoops, JunctionSplicesTheSecondLoopIn) {
  auto [loops, m] = loops_of({4, 4}, 100.0);
  // Cheapest junction: after hole 1 of A go to hole 6 of B, come back from 5 to 2.
  m.values[1 * 8 + 6] = 0.0;
  m.values[5 * 8 + 2] = 0.0;
  const auto courses = routing::merge_loops(loops, m, 18);
  ASSERT_EQ(courses.size(), 1u);
  EXPECT_EQ(courses[0], (Loop{0, 1, 6, 7, 4, 5, 2, 3}));
}

// The named building is only 100 m² against 2500 m² for the largest, so the name must outrank the
// area. Without a golf outline the far building becomes a candidate, and its tag wins in turn. The
// point returned is the middle of the building.
TEST(Clubhouse, NamedBuildingWinsThenLargerArea) {
  features::Features f;
  const AreaFeature golf = area(rect(0, 0, 500, 500));
  f.buildings = {area(rect(10, 10, 60, 60)), area(rect(100, 100, 110, 110), 2, {{"name", "Club House"}}),
                 area(rect(200, 200, 230, 230)), area(rect(-400, 0, -300, 100), 4, {{"building", "clubhouse"}})};
  EXPECT_EQ(routing::clubhouse_point(f, &golf), (Point2{105, 105}));
  f.buildings.erase(f.buildings.begin() + 1);
  EXPECT_EQ(routing::clubhouse_point(f, &golf), (Point2{35, 35}));  // far clubhouse is not a candidate
  EXPECT_EQ(routing::clubhouse_point(f, nullptr), (Point2{-350, 50}));
  EXPECT_EQ(routing::clubhouse_point({}, &golf), std::nullopt);

  EXPECT_TRUE(routing::is_clubhouse(area(rect(0, 0, 1, 1), 1, {{"golf", "clubhouse"}})));
  EXPECT_TRUE(routing::is_clubhouse(area(rect(0, 0, 1, 1), 1, {{"name", "CLUBHAUS"}})));
  EXPECT_FALSE(routing::is_clubhouse(area(rect(0, 0, 1, 1), 1, {{"building", "yes"}})));
  EXPECT_FALSE(routing::is_clubhouse(area(rect(0, 0, 1, 1))));
}

// Without a clubhouse the course starts after its longest walk, so that this walk is the one
// nobody has to make between the last and the first hole.
TEST(FirstHole, LongestWalkWithoutClubhouseNearestTeeWithOne) {
  // Four holes along a line, tee k at (100 k, 0), green k at (100 k, 300).
  features::Features f;
  std::vector<TeeCandidate> tees(4);
  std::vector<HoleCandidate> holes;
  for (std::size_t k = 0; k < 4; ++k) {
    const double x = 100.0 * static_cast<double>(k);
    tees[k].pos = {x, 0};
    f.greens.push_back(green({x, 300}, static_cast<std::int64_t>(k + 1)));
    holes.push_back({{{x, 0}, {x, 300}}, {}, 0.0, k, k});
  }
  WalkMatrix m = matrix(4, 50.0);
  m.values[1 * 4 + 2] = 100.0;  // longest walk: from hole 1 to hole 2
  const Loop course{0, 1, 2, 3};
  EXPECT_EQ(routing::choose_first_hole(course, m, holes, tees, std::nullopt, f), (Loop{2, 3, 0, 1}));
  // Clubhouse at (300, -100): near tee 3, and 85 m east, 385 m south of green 2.
  EXPECT_EQ(routing::choose_first_hole(course, m, holes, tees, Point2{300, -100}, f), (Loop{3, 0, 1, 2}));
  const double cost = routing::start_cost(course, 3, m, holes, tees, Point2{300, -100}, f);
  // 100 m from the clubhouse to tee 3, plus half the way back from the edge of green 2, minus 25,
  // which is half the 50 m walk from hole 2 to hole 3: about 272.
  EXPECT_NEAR(cost, 100.0 + 0.5 * std::hypot(85.0, 385.0) - 25.0, 1e-9);
  EXPECT_EQ(routing::choose_first_hole({2}, m, holes, tees, std::nullopt, f), (Loop{2}));
  EXPECT_EQ(routing::rotate_course({0, 1, 2, 3}, 3), (Loop{3, 0, 1, 2}));
}

// Greens without a number sort first, then numbers ascend; the two greens numbered 1 keep their
// input order only because the sort is stable.
TEST(RoutingSupport, HoleNumbersAndNearestHoleEnd) {
  features::Features f;
  f.greens = {green({0, 0}, 1, {{"ref", "3"}}), green({0, 100}, 2), green({0, 200}, 3, {{"ref", "1"}}),
              green({0, 300}, 4, {{"ref", "1"}})};
  std::vector<HoleCandidate> holes(4);
  for (std::size_t i = 0; i < 4; ++i) holes[i].green = i;
  std::vector<HoleCandidate> sorted = holes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const auto& a, const auto& b) { return routing::green_ref_order(a, b, f); });
  std::vector<std::size_t> order;
  for (const auto& h : sorted) order.push_back(h.green);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 3, 0}));
  const std::vector<std::size_t> idx{0, 1, 2};
  EXPECT_EQ(routing::green_refs(holes, idx, f), (std::vector<std::optional<std::uint32_t>>{3u, std::nullopt, 1u}));

  const std::vector<std::vector<Point2>> lines = {{{0, 0}, {0, 300}}, {{100, 0}, {50, 50}, {100, 300}}};
  // The closest end is (100, 300), 10 m off on each axis. The last argument is an upper limit,
  // returned as it is when no end lies nearer or there are no lines.
  EXPECT_EQ(courses::nearest_hole_end({90, 310}, lines, inf), std::hypot(10.0, 10.0));
  EXPECT_EQ(courses::nearest_hole_end({90, 310}, lines, 3.0), 3.0);
  EXPECT_EQ(courses::nearest_hole_end({90, 310}, {}, inf), inf);
}

}  // namespace
}  // namespace lindoveau
