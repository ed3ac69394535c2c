// Play-line model: context grids, fairway centre lines and chains,
// synthetic tees, candidate lines and their scores.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lindoveau/playline_context.hpp"
#include "lindoveau/playline_score.hpp"
#include "lindoveau/tests/routing_fixture.hpp"
#include "vask/geom.hpp"

namespace lindoveau {
namespace {

using namespace testgolf;
using routing::TeeCandidate;

// A tee with no axis; tests that need one set the axis and elongation afterwards.
TeeCandidate tee_at(Point2 p) { return TeeCandidate{std::nullopt, std::nullopt, p, 1.0}; }

// The ring is cut into slices of 8 m along its length and each gives one point in its middle, so
// 96 m gives x = 4, 12, … 92.
TEST(CentreLine, RectangleAndDegenerateRings) {
  const auto line = playline::centre_line(rect(0, 0, 96, 30));
  ASSERT_TRUE(line);
  ASSERT_EQ(line->size(), 12u);  // 96 m span, 8 m slices
  for (const Point2& p : *line) EXPECT_NEAR(p.y, 15.0, 1e-9);
  // The line may run either way, so the ends are compared by smallest and largest x.
  EXPECT_NEAR(std::min(line->front().x, line->back().x), 4.0, 1e-9);
  EXPECT_NEAR(std::max(line->front().x, line->back().x), 92.0, 1e-9);
  // At least two whole slices are needed: 15.9 m gives none and 16 m is just enough.
  EXPECT_FALSE(playline::centre_line(rect(0, 0, 15.9, 10)));
  EXPECT_FALSE(playline::centre_line(std::vector<Point2>{{0, 0}, {50, 0}}));
  EXPECT_TRUE(playline::centre_line(rect(0, 0, 16, 10)));
}

// The centroid serves when it lies inside the outline; otherwise a point well inside is searched
// for.
TEST(GreenCentre, CentroidOrDeepestLatticePoint) {
  EXPECT_EQ(playline::green_centre(rect(0, 0, 20, 20)), (Point2{10, 10}));
  // A U shape whose centroid falls in the notch.
  const std::vector<Point2> u = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 6}, {10, 6}, {10, 30}, {0, 30}};
  // The centroid is at x = 15, y ≈ 13.9, but between x = 10 and 20 the green stops at y = 6. The
  // result has to be on the green and clear of its edge.
  const Point2 c = playline::green_centre(u);
  EXPECT_TRUE(features::point_in_ring(u, c));
  EXPECT_GT(vask::geom::distance_to_ring(c, u), 2.0);
}

TEST(Simplify, DouglasPeucker) {
  const std::vector<Point2> pts = {{0, 0}, {10, 1}, {20, 0}, {30, 20}, {40, 0}};
  // (30, 20) is 20 m off the first chord and is kept; (20, 0) is then about 11 m off the chord to
  // it and is kept too; (10, 1) is 1 m off and goes.
  EXPECT_EQ(playline::simplify(pts, 8.0), (std::vector<Point2>{{0, 0}, {20, 0}, {30, 20}, {40, 0}}));
  // The farthest point is 20 m away, under the tolerance, so only the ends remain.
  EXPECT_EQ(playline::simplify(pts, 25.0), (std::vector<Point2>{{0, 0}, {40, 0}}));
  EXPECT_EQ(playline::simplify(std::vector<Point2>{{0, 0}, {1, 1}}, 0.0).size(), 2u);
}

// The grid has 2 m cells and surrounds the tees and routed greens with a 150 m margin. Each cell
// holds a set of flags and, separately, the index of the green that covers it.
TEST(Context, GridGeometryFlagsAndGreens) {
  features::Features f;
  f.golf_areas = {area(rect(-100, -100, 400, 400))};
  f.greens = {green({0, 300}, 1), green({10, 305}, 2)};  // the later green overwrites
  f.fairways = {area(rect(-10, 50, 10, 250))};
  f.water = {features::WaterFeature{area(rect(50, 100, 70, 120)), features::WaterKind::OpenWater}};
  f.buildings = {area(rect(-80, -80, -70, -70))};
  f.bunkers = {area(rect(20, 260, 30, 270))};
  f.woods = {area(rect(-50, 100, -30, 200))};
  // Only the first green is routed, so the second does not widen the grid, though it is still
  // drawn on it.
  const std::vector<std::size_t> routed{0};
  const auto ctx = playline::build_context(f, {tee_at({0.5, 0.3})}, routed);
  EXPECT_EQ(ctx.flags.spec.min_x, -166.0);  // 2 floor((-15 - 150) / 2)
  EXPECT_EQ(ctx.flags.spec.max_y, 466.0);   // 2 ceil((315 + 150) / 2)
  EXPECT_EQ(ctx.flags.spec.width, 166u);   // ceil((15 + 150 + 166) / 2)
  EXPECT_EQ(ctx.flags.spec.height, 308u);  // ceil((466 - (0.3 - 150)) / 2)
  EXPECT_EQ(ctx.mapped_tee_count, 1u);
  // cell_of gives nothing off the grid, so these two helpers may only be used for points inside
  // it.
  auto flags_at = [&](Point2 p) { return ctx.flags.values[*playline::cell_of(ctx, p)]; };
  auto green_at = [&](Point2 p) { return ctx.green_grid[*playline::cell_of(ctx, p)]; };
  // Flags add up: a fairway cell keeps its golf flag.
  EXPECT_EQ(flags_at({0, 150}), playline::cell_golf | playline::cell_fairway);
  EXPECT_EQ(flags_at({60, 110}), playline::cell_golf | playline::cell_water);
  EXPECT_EQ(flags_at({-75, -75}), playline::cell_golf | playline::cell_building);
  EXPECT_EQ(flags_at({25, 265}), playline::cell_golf | playline::cell_bunker);
  EXPECT_EQ(flags_at({-40, 150}), playline::cell_golf | playline::cell_wood);
  // Inside the grid but outside the golf area, hence no flag.
  EXPECT_EQ(flags_at({-150, 150}), 0);
  EXPECT_EQ(green_at({-10, 295}), 0);
  // This point lies on both greens and shows the later one.
  EXPECT_EQ(green_at({12, 303}), 1);
  EXPECT_EQ(green_at({100, 100}), playline::no_green);
  EXPECT_FALSE(playline::cell_of(ctx, {-167, 0}));
  EXPECT_EQ(ctx.green_centres.size(), 2u);
  // There is one list of chains for each green, routed or not, so a green's index can be used
  // directly.
  EXPECT_EQ(ctx.chains.size(), 2u);

  // With neither tee nor routed green, the grid surrounds the origin. An extent that is an exact
  // multiple of the cell still gets one more cell: 300 / 2 + 1 = 151 columns, with the top edge at
  // 152.
  const auto empty = playline::build_context(f, {}, {});
  EXPECT_EQ(empty.flags.spec.min_x, -150.0);
  EXPECT_EQ(empty.flags.spec.max_y, 152.0);
  EXPECT_EQ(empty.flags.spec.width, 151u);
}

// A green square from x = -30 to 0, and a fairway 96 m long starting at x0.
features::Features chain_golf(double x0) {
  features::Features f;
  f.golf_areas = {area(rect(-300, -300, 600, 300))};
  f.greens = {area(rect(-30, -15, 0, 15), 1)};
  f.fairways = {area(rect(x0, -15, x0 + 96, 15), 2)};
  return f;
}

// The gap runs from the green's edge at x = 0 to the first point of the centre line at x0 + 4: 66
// gives 70 m, which is accepted, and 66.5 gives 70.5 m, which is not.
TEST(Chains, StartWithin70MetresOfTheGreen) {
  const std::vector<std::size_t> routed{0};
  for (const auto& [x0, chains] : {std::pair{66.0, 1u}, std::pair{66.5, 0u}}) {
    const features::Features f = chain_golf(x0);
    const auto ctx = playline::build_context(f, {}, routed);
    ASSERT_EQ(ctx.chains[0].size(), chains) << x0;
    if (chains == 1) {
      const auto& c = ctx.chains[0][0];
      EXPECT_NEAR(c.gap, 70.0, 1e-9);
      EXPECT_EQ(c.points.front(), (Point2{-15, 0}));
      // The green's centre followed by the 12 points of the centre line.
      EXPECT_EQ(c.points.size(), 13u);
      EXPECT_EQ(c.lines, (std::vector<std::size_t>{0}));
    }
  }
}

TEST(Chains, AtMostThreeLinesNeverReused) {
  features::Features f = chain_golf(10.0);
  // Four more fairways continuing east, each 10 m after the previous one.
  for (int i = 1; i <= 4; ++i) {
    // The first fairway ends at x = 106 and the next starts at 116, so the five could form one
    // long chain if its length were not limited.
    const double x0 = 10.0 + 106.0 * i;
    f.fairways.push_back(area(rect(x0, -15, x0 + 96, 15), 2 + i));
  }
  const std::vector<std::size_t> routed{0};
  const auto ctx = playline::build_context(f, {tee_at({20, 30})}, routed);
  ASSERT_EQ(ctx.centre_lines.size(), 5u);
  ASSERT_FALSE(ctx.chains[0].empty());
  EXPECT_EQ(ctx.chains[0][0].lines, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(ctx.chains[0][0].tees_near_start, 1u);  // 30 m from the first line point
  for (const auto& c : ctx.chains[0]) EXPECT_LE(c.lines.size(), 3u);
}

// A chain is lengthened by 40 m and by 90 m past its far end, and each point becomes a tee if the
// total length is long enough, the point is on the grid and no tee is near.
TEST(SyntheticTees, ChainLengthWindowAndSpacing) {
  // Green centre (-15, 0); the line's points run from x0 + 4 to x0 + 92, so
  // the chain is x0 + 107 m long: 150 m for x0 = 43.
  // A far mapped tee widens the grid over the proposed points.
  const features::Features f = chain_golf(43.0);
  const std::vector<std::size_t> routed{0};
  auto ctx = playline::build_context(f, {tee_at({300, 200})}, routed);
  playline::add_synthetic_tees(ctx, routed);
  ASSERT_EQ(ctx.tees.size(), 2u);  // 190 m is too short, 240 m is kept
  // The last point of the line is at x = 135, and 90 m further along its direction is 225.
  EXPECT_NEAR(ctx.tees[1].pos.x, 43.0 + 92.0 + 90.0, 1e-9);
  EXPECT_FALSE(ctx.tees[1].axis);
  // The count of mapped tees does not move, so tees from that index on are the synthetic ones.
  EXPECT_EQ(ctx.mapped_tee_count, 1u);

  // A mapped tee within 60 m of the point blocks it.
  auto blocked = playline::build_context(f, {tee_at({43.0 + 92.0 + 90.0, 50.0})}, routed);
  playline::add_synthetic_tees(blocked, routed);
  EXPECT_EQ(blocked.tees.size(), 1u);

  // Off the grid (no far tee): nothing.
  auto off = playline::build_context(f, {}, routed);
  // The grid stops about 150 m east of the green, short of the point at x = 225.
  playline::add_synthetic_tees(off, routed);
  EXPECT_TRUE(off.tees.empty());

  // A longer chain keeps both extensions, 50 m apart.
  const features::Features g = chain_golf(55.0);  // 162 m: 202 m and 252 m
  auto both = playline::build_context(g, {tee_at({300, 200})}, routed);
  playline::add_synthetic_tees(both, routed);
  // The mapped tee and two synthetic ones, at x = 187 and 237.
  EXPECT_EQ(both.tees.size(), 3u);
}

// Tees already added block later ones as mapped tees do. The second green's chain is about 0.8 m
// longer but uses the same fairway, so its point falls beside the first one.
TEST(SyntheticTees, TwoCloseToEachOtherGiveOne) {
  // Two greens whose chains end at nearly the same place.
  features::Features f = chain_golf(43.0);
  f.greens.push_back(area(rect(-30, -25, 0, 5), 9));
  const std::vector<std::size_t> routed{0, 1};
  auto ctx = playline::build_context(f, {tee_at({300, 200})}, routed);
  // Makes sure the second green does have a chain, or the single new tee would prove nothing.
  ASSERT_EQ(ctx.chains[1].size(), 1u);
  playline::add_synthetic_tees(ctx, routed);
  EXPECT_EQ(ctx.tees.size(), 2u);
}

// Pairs too close or too far apart give no line at all. The others give the straight line first,
// then lines that follow a chain.
TEST(PairCandidates, DistanceWindowAndChainLine) {
  features::Features f = chain_golf(43.0);
  const std::vector<std::size_t> routed{0};
  std::vector<TeeCandidate> tees = {tee_at({30, 0}), tee_at({685, 0}), tee_at({200, 40})};
  auto ctx = playline::build_context(f, tees, routed);
  EXPECT_TRUE(playline::pair_candidates(ctx, 0, 0).empty());  // 45 m
  EXPECT_TRUE(playline::pair_candidates(ctx, 1, 0).empty());  // 700 m
  const auto lines = playline::pair_candidates(ctx, 2, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].from_chain);
  EXPECT_EQ(lines[0].points.size(), 2u);
  EXPECT_TRUE(lines[1].from_chain);
  EXPECT_EQ(lines[1].lines, (std::vector<std::size_t>{0}));
  EXPECT_EQ(lines[1].features[17], 1.0);
  EXPECT_GE(lines[1].points.size(), 3u);
  // Cost is the score with its sign changed, so the cheapest line is the best one.
  for (const auto& l : lines) EXPECT_DOUBLE_EQ(l.cost, -l.score);
  const auto best = playline::best_line(ctx, 2, 0);
  ASSERT_TRUE(best);
  const auto& expected = lines[0].score >= lines[1].score ? lines[0] : lines[1];
  EXPECT_EQ(best->points, expected.points);
}

// Scores a 300 m line far from the golf, where the terrain features have nothing to read and stay
// at zero.
TEST(ScoreLine, OffGridLineAndLengthFeatures) {
  const features::Features f = chain_golf(43.0);
  const std::vector<std::size_t> routed{0};
  auto ctx = playline::build_context(f, {tee_at({10000, 10000})}, std::vector<std::size_t>{});
  // No green was routed, so empty lists are put in place, one for each green, before scoring with
  // green 0.
  ctx.chains.assign(f.greens.size(), {});
  (void)routed;
  const auto line = playline::score_line(ctx, 0, 0, {{10000, 10000}, {10000, 10300}}, nullptr);
  EXPECT_EQ(line.features[0], 1.0);
  // The length counts in hundreds of metres.
  EXPECT_DOUBLE_EQ(line.features[1], 3.0);
  EXPECT_EQ(line.features[3], 0.0);
  EXPECT_EQ(line.features[13], 1.0);
  for (std::size_t i : {6u, 7u, 8u, 9u, 10u, 11u, 12u, 23u, 24u}) EXPECT_EQ(line.features[i], 0.0) << i;
  EXPECT_EQ(line.features[20], 4.0);  // the only green is the line's own
  // The score is the weighted sum of the features, recomputed here from the same weights, so new
  // weights alone do not break this check.
  double expected = 0.0;
  for (std::size_t i = 0; i < playline::feature_count; ++i)
    expected += playline::first_stage_weights[i] * line.features[i];
  EXPECT_DOUBLE_EQ(line.score, expected);
}

// The axis features count only when the tee has an axis or the green is clearly longer than it is
// wide.
TEST(ScoreLine, TeeAndGreenAxes) {
  features::Features f;
  f.golf_areas = {area(rect(-300, -300, 600, 600))};
  // 12.9 x 10 m green: elongation 1.29, no misalignment term.
  f.greens = {area(rect(-6.45, 295, 6.45, 305), 1), area(rect(-15, 295, 15, 305), 2)};
  std::vector<TeeCandidate> tees = {tee_at({100, 0}), tee_at({100, 0})};
  tees[1].axis = Point2{1, 0};
  tees[1].elongation = 2.5;
  const std::vector<std::size_t> routed{0, 1};
  const auto ctx = playline::build_context(f, tees, routed);
  const auto a = playline::score_line(ctx, 0, 0, {{100, 0}, {0, 300}}, nullptr);
  EXPECT_EQ(a.features[14], 0.0);
  EXPECT_EQ(a.features[15], 0.0);
  EXPECT_EQ(a.features[27], 0.0);
  // The line runs due north while the tee's axis and the 30 × 10 m green both run east, so both
  // are fully across it.
  const auto b = playline::score_line(ctx, 1, 1, {{100, 0}, {100, 300}}, nullptr);
  EXPECT_EQ(b.features[14], 1.0);
  EXPECT_NEAR(b.features[15], 1.0, 1e-12);  // axis across the line
  EXPECT_NEAR(b.features[27], 1.0, 1e-12);  // 3:1 green across the approach
}

// The competition lists are made from the context first, then given to pair_candidate, which adds
// the competition feature and applies the second-stage weights.
TEST(Rescore, CompetitionFeature) {
  const features::Features f = chain_golf(43.0);
  const std::vector<std::size_t> routed{0};
  const auto ctx = playline::build_context(f, {tee_at({200, 8})}, routed);
  const auto comp = playline::competition_lists(ctx, routed);
  ASSERT_EQ(comp.size(), 1u);
  ASSERT_EQ(comp[0].size(), 1u);
  const auto line = playline::pair_candidate(ctx, comp, 0, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->features[29], -6.0);  // a single routed green
  double expected = 0.0;
  for (std::size_t i = 0; i < playline::feature_count; ++i)
    expected += playline::second_stage_weights[i] * line->features[i];
  EXPECT_DOUBLE_EQ(line->score, expected);

  playline::PlayLine l;
  l.tee = 0;
  l.green = 0;
  l.score = 1.0;
  // Each pair is a green and its score for the tee. The line's own green (50) is left out and the
  // NaN ignored, so the best rival is 2.5, and 2.5 - 1 = 1.5.
  const playline::Competition others = {{{0, 50.0}, {3, 2.5}, {4, std::nan("")}}};
  EXPECT_EQ(playline::rescore(l, others).features[29], 1.5);
  const playline::Competition far = {{{3, 20.0}}};
  // The difference of 19 is held at 6, just as a line with no rival gets -6.
  EXPECT_EQ(playline::rescore(l, far).features[29], 6.0);
}

}  // namespace
}  // namespace lindoveau
