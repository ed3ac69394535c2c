/*
 * Checks how a simulated trajectory becomes impacts and what each impact leaves behind: captures,
 * marks and particles. The scan finds the landings; detect_frame then compares the shot's clock
 * with their times and emits what has been reached since the last call, choosing the effect from
 * the surface under the ball. A DetectState carries progress, mark numbers and the random state
 * from call to call, so the frames of one shot must share it and go forward in time. Smaller tests
 * pin the tables, the limits on marks and particles, and the mark's placement.
 */
#include "quorvane/impacts/detect.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "quorvane/course/tests/test_util.hpp"

namespace quorvane::impacts {
namespace {

using ballflight::TrajectoryPoint;

// Descends onto x = 2 (first contact), bounces, comes down again at x = 4,
// then a shallow hop and a roll.
std::vector<TrajectoryPoint> bouncing() {
  // Each sample is time, x, y, height and a phase: 0 in the air, 1 bouncing, 2 rolling. The drop
  // from 0.2 to 0.19 at t = 0.6 is only 0.1 m/s, too slow for an impact, so two impacts remain.
  return {{0.0, 0, 0, 10, 0},  {0.1, 1, 0, 5, 0},    {0.2, 2, 0, 0, 1},  {0.3, 3, 0, 0.3, 1},
          {0.4, 4, 0, 0.0, 1}, {0.5, 5, 0, 0.2, 1},  {0.6, 6, 0, 0.19, 1}, {0.7, 7, 0, 0.25, 2},
          {0.8, 8, 0, 0.25, 2}};
}

// The trajectory must hold at least one sample, because back() is read for the final position. The
// landing is fixed at x = 2 to agree with bouncing().
ballflight::SimResult result_of(std::vector<TrajectoryPoint> t) {
  ballflight::SimResult r;
  r.trajectory = std::move(t);
  r.final_position = {r.trajectory.back().x, r.trajectory.back().y, r.trajectory.back().z};
  r.first_landing = ballflight::Vec3{2, 0, 0};
  return r;
}

Course fairway() { return testing::flat_course(100, 100, 1.0, -50.0, 50.0, 2); }

// The view keeps a pointer to r, so the result must outlive it.
ShotView view(const ballflight::SimResult& r, double clock, std::uint8_t club = 10, bool putt = false) {
  return {&r, putt, club, 40.0, clock, {0.0, 0.0, 0.0}};
}

std::vector<std::string> names(const DetectFrame& f) {
  std::vector<std::string> out;
  for (const auto& c : f.captures) out.push_back(c.name);
  return out;
}

TEST(ImpactScan, FirstContactAndComingDownBounces) {
  const auto impacts = scan_impacts(bouncing());
  ASSERT_EQ(impacts.size(), 2u);
  EXPECT_DOUBLE_EQ(impacts[0].t, 0.2);
  EXPECT_TRUE(impacts[0].first);
  // From the sample before: 1 m along and 5 m down in 0.1 s, so 10 and 50 m/s.
  EXPECT_NEAR(impacts[0].speed, std::hypot(10.0, 50.0), 1e-9);
  EXPECT_NEAR(impacts[0].dir[0], 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(impacts[1].t, 0.4);
  EXPECT_FALSE(impacts[1].first);
  EXPECT_TRUE(scan_impacts({}).empty());
}

TEST(ImpactScan, SlowOrNonBounceSamplesAreNoImpact) {
  // A roll sample that is not the first contact never counts.
  std::vector<TrajectoryPoint> t{{0.0, 0, 0, 1, 1}, {0.1, 1, 0, 0, 2}, {0.2, 2, 0, 0, 2}};
  EXPECT_TRUE(scan_impacts(t).empty());
  // First contact falling at 1 m/s is too slow.
  std::vector<TrajectoryPoint> slow{{0.0, 0, 0, 0.1, 0}, {0.1, 1, 0, 0.0, 2}};
  EXPECT_TRUE(scan_impacts(slow).empty());
}

TEST(ImpactClasses, TableAndQuality) {
  EXPECT_EQ(mark_class(2, 1.0).material, Slot::FairwayMark);
  EXPECT_NEAR(mark_class(11, 1.0).radius, 0.04, 1e-12);
  EXPECT_EQ(mark_class(8, 0.5).material, Slot::GreenMark);
  EXPECT_NEAR(mark_class(3, 0.5).radius, 0.044, 1e-12);
  EXPECT_EQ(mark_class(5, 1.0).capture, "impact_bunker");
  EXPECT_FALSE(mark_class(6, 1.0).material);
  EXPECT_EQ(mark_class(0, 1.0).capture, "impact");
  EXPECT_DOUBLE_EQ(impact_intensity(1.0), 0.2);
  EXPECT_DOUBLE_EQ(impact_intensity(100.0), 1.6);
  EXPECT_FLOAT_EQ(effects_quality(false, 0), 0.4f);
  EXPECT_FLOAT_EQ(effects_quality(false, 3), 1.5f);
  EXPECT_FLOAT_EQ(effects_quality(false, 9), 1.0f);
  EXPECT_FLOAT_EQ(effects_quality(true, 3), 0.0f);
  EXPECT_TRUE(debug_word_present("x,noimpacts", "noimpacts"));
  EXPECT_FALSE(debug_word_present(std::nullopt, "noimpacts"));
  // Live particles are taken from 1500: 100 leave 1400, and 1600 give 0 rather than wrapping below
  // zero.
  EXPECT_EQ(particle_budget(1600), 0u);
  EXPECT_EQ(particle_budget(100), 1400u);
}

TEST(ImpactMarks, LimitKeepsTheNewest) {
  std::vector<std::uint64_t> seqs;
  for (std::uint64_t i = 60; i >= 1; --i) seqs.push_back(i);
  // The second argument is how many may stay: with 60 present and 59 allowed, the lowest number
  // goes.
  EXPECT_EQ(seqs_to_evict(seqs, 59), (std::vector<std::uint64_t>{1}));
  seqs.resize(59);
  EXPECT_TRUE(seqs_to_evict(seqs, 59).empty());
}

TEST(ImpactMarks, OvalAlongTheTravel) {
  const Course c = fairway();
  Impact imp{0.2, {2.0, 3.0, 0.0}, 50.0, {0.0, 1.0}, true};
  const engine::Transform tr = mark_transform(c, Origin{1.0, 1.0, -1.0}, imp, 0.046, 1.6);
  // Relative to the origin, x is 2 - 1 = 1, height is 0 + 1 plus a 0.01 lift off the ground, and z
  // is -(3 - 1) = -2 because north is scene -z.
  EXPECT_NEAR(tr.translation.x, 1.0f, 1e-6f);
  EXPECT_NEAR(tr.translation.y, 1.01f, 1e-6f);
  EXPECT_NEAR(tr.translation.z, -2.0f, 1e-6f);
  EXPECT_NEAR(tr.scale.x, 0.046f, 1e-7f);
  EXPECT_NEAR(tr.scale.z, 0.046f * 1.6f, 1e-7f);
  const glm::vec3 fwd = tr.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(fwd.z, -1.0f, 1e-5f);  // north
}

TEST(ImpactDetect, FairwayShotFromLaunchToRest) {
  const Course c = fairway();
  const auto r = result_of(bouncing());
  // One state serves every call in this test; a fresh one would replay the launch and the impacts
  // already passed.
  DetectState st;
  DetectFrame f = detect_frame(st, view(r, 0.0), c, Origin{}, false, 1.0f, 1500);
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_divot"}));
  EXPECT_EQ(f.particles.size(), 14u + 34u + 3u);
  EXPECT_TRUE(f.marks.empty());
  EXPECT_NE(st.rng, 0u);

  f = detect_frame(st, view(r, 0.25), c, Origin{}, false, 1.0f, 1500);
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_fairway"}));
  ASSERT_EQ(f.marks.size(), 1u);
  EXPECT_EQ(f.marks[0].seq, 1u);
  EXPECT_EQ(f.marks[0].material, Slot::FairwayMark);
  EXPECT_FALSE(f.particles.empty());

  f = detect_frame(st, view(r, 0.45), c, Origin{}, false, 1.0f, 1500);
  EXPECT_TRUE(f.captures.empty());  // later fairway bounces only mark
  EXPECT_TRUE(f.particles.empty());
  ASSERT_EQ(f.marks.size(), 1u);
  EXPECT_EQ(f.marks[0].seq, 2u);

  f = detect_frame(st, view(r, 5.0), c, Origin{}, false, 1.0f, 1500);
  EXPECT_TRUE(f.marks.empty());  // each impact once
  detect_frame(st, std::nullopt, c, Origin{}, false, 1.0f, 1500);
  EXPECT_FALSE(st.shot);
}

TEST(ImpactDetect, SeveralImpactsInOneFrameAndBunkerEveryTime) {
  Course c = fairway();
  // Both landings, x = 2 and x = 4, fall on the painted sand; a clock of 1.0 has passed them both,
  // so a single call must return both in order.
  testing::paint(c, 5, [](double x, double) { return x > 1.0; });
  const auto r = result_of(bouncing());
  DetectState st;
  const DetectFrame f = detect_frame(st, view(r, 1.0, 0), c, Origin{}, false, 1.0f, 1500);  // driver: no divot
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_bunker", "impact_bunker"}));
  ASSERT_EQ(f.marks.size(), 2u);
  EXPECT_EQ(f.marks[1].material, Slot::BunkerMark);
}

TEST(ImpactDetect, NoImpactsWordKeepsCapturesOnly) {
  const Course c = fairway();
  const auto r = result_of(bouncing());
  DetectState st;
  const DetectFrame f = detect_frame(st, view(r, 1.0), c, Origin{}, true, 0.0f, 1500);
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_divot", "impact_fairway"}));
  EXPECT_TRUE(f.marks.empty());
  EXPECT_TRUE(f.particles.empty());
}

TEST(ImpactDetect, PuttLeavesNothingButStillSplashes) {
  const Course c = fairway();
  auto r = result_of(bouncing());
  r.end = ballflight::SimEnd::Water;
  r.end_point = {5.1, 0.0, 0.2};
  DetectState st;
  DetectFrame f = detect_frame(st, view(r, 0.45, 26, true), c, Origin{}, false, 1.0f, 1500);
  EXPECT_TRUE(f.marks.empty());
  EXPECT_TRUE(f.captures.empty());
  EXPECT_TRUE(f.particles.empty());
  // The entry time comes from the trajectory: the end point at x = 5.1 goes with the sample at x =
  // 5, so a clock of 0.45 was too early.
  f = detect_frame(st, view(r, 0.5, 26, true), c, Origin{}, false, 1.0f, 1500);  // entry sample t = 0.5
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_eau"}));
  // 90 droplets and 3 rings at quality 1; the droplets start 0.02 above the water's height of 0.2.
  EXPECT_EQ(f.particles.size(), 93u);
  EXPECT_NEAR(f.particles[0].transform.translation.y, 0.22f, 1e-6f);
  f = detect_frame(st, view(r, 0.6, 26, true), c, Origin{}, false, 1.0f, 1500);
  EXPECT_TRUE(f.captures.empty());  // once per shot
}

TEST(ImpactDetect, PracticeRangeAndOffGridLaunches) {
  Course range = fairway();
  range.package.generator.name = "quorvane";
  const auto r = result_of(bouncing());
  DetectState st;
  EXPECT_TRUE(detect_frame(st, view(r, 0.0), range, Origin{}, false, 1.0f, 1500).captures.empty());
  testing::paint(range, 5, [](double x, double) { return x < 1.0; });
  // The launch fires once per shot, so the same trajectory needs a cleared state to fire again.
  st = {};
  EXPECT_EQ(names(detect_frame(st, view(r, 0.0), range, Origin{}, false, 1.0f, 1500)),
            (std::vector<std::string>{"impact_sortie_bunker"}));

  const Course c = fairway();
  ShotView v = view(r, 0.0);
  // x = 500 lies off the grid, so there is no surface to choose a launch effect from.
  v.start = {500.0, 0.0, 0.0};
  st = {};
  EXPECT_TRUE(detect_frame(st, v, c, Origin{}, false, 1.0f, 1500).captures.empty());
}

TEST(ImpactDetect, NewTrajectoryRebuilds) {
  const Course c = fairway();
  const auto a = result_of(bouncing());
  auto t = bouncing();
  // One more sample makes this a different trajectory for a state that already finished the first;
  // its index of the next impact must go back to 0.
  t.push_back({0.9, 9, 0, 0.25, 2});
  const auto b = result_of(t);
  DetectState st;
  detect_frame(st, view(a, 1.0), c, Origin{}, false, 1.0f, 0);
  EXPECT_EQ(st.marks, 2u);
  const DetectFrame f = detect_frame(st, view(b, 0.0), c, Origin{}, false, 1.0f, 0);
  EXPECT_EQ(names(f), (std::vector<std::string>{"impact_divot"}));  // budget 0: no particles, capture still
  EXPECT_TRUE(f.particles.empty());
  EXPECT_EQ(st.shot->next, 0u);
}

}  // namespace
}  // namespace quorvane::impacts
