/*
 * Runs whole shots and putts through simulate_shot and simulate_roll, then checks how they end,
 * where the ball lies and what the trajectory recorded. Most runs use FlatTerrain; two small
 * TerrainQuery types add water, out of bounds and tree canopies. Launches, aim and options are
 * shared constants, and each test builds its own terrain, so the tests do not depend on their
 * order. Trajectory points carry a phase: 0 in the air, 1 where a shot ends on landing, 2 on the
 * ground. Distances are in metres and speeds in metres per second.
 */
#include "ballflight/simulate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ballflight/aero.hpp"
#include "ballflight/terrain.hpp"

namespace {

using namespace ballflight;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// In order: step of 1 ms, time limit of 40 s, a trajectory point every 0.02 s, seed 0 and cup
// level 1.
const SimOptions SHOT{0.001, 40, 0.02, 0, 1};
// With this aim, x is the sideways offset, positive to the right, and y is the distance down the
// line.
const Vec3 NORTH{0, 1, 0};
// The factor 0.44704 turns miles per hour into metres per second: 116 becomes about 51.86. Side
// angle and spin axis are 0, so the shot should fly straight.
const Launch SEVEN_IRON{116 * 0.44704, 17.5, 0, 6900, 0};
const Launch DRIVER{158 * 0.44704, 11.5, 0, 2700, 0};

// Level ground whose surface kind changes beyond y = border (water or out
// of bounds), and optionally a tree canopy: a box the ball may fly through.
struct TestTerrain final : TerrainQuery {
    // The default lies far outside the 5000 m of terrain, so the surface does not change unless a
    // test moves the border.
    double border = 1e9;
    SurfaceKind beyond = SurfaceKind::Water;
    SurfaceSample ground = FAIRWAY_SAMPLE;
    bool canopy = false;
    double canopy_y0 = 0, canopy_y1 = 0, canopy_top = 0;

    std::optional<double> height_at(double x, double y) const override {
        // A NaN coordinate fails both comparisons and so counts as off the terrain, like a point
        // beyond 5000 m.
        if (std::fabs(x) <= 5000 && std::fabs(y) <= 5000) return 0.0;
        return std::nullopt;
    }
    Vec3 normal_at(double, double) const override { return {0, 0, 1}; }
    SurfaceSample surface_at(double, double y) const override {
        SurfaceSample s = ground;
        // Replaces only the kind; the other surface values stay those of ground. A ball exactly on
        // the border is still in play.
        if (y > border) s.kind = beyond;
        return s;
    }
    TreeHit tree_on_segment(Vec3 from, Vec3 to) const override {
        if (!canopy) return {};
        // Looks only at the end of the segment. At 1 ms a 70 m/s ball moves about 7 cm, so it
        // cannot step over a box several metres deep. The box has no limits in x and no floor.
        const bool inside_to = to.y >= canopy_y0 && to.y <= canopy_y1 && to.z <= canopy_top;
        if (inside_to) return TreeHit{to, {0, 0, 1}, TreeKind::Canopy};
        (void)from;
        return {};
    }
};

// Trajectory times and coordinates are compared byte by byte, so even 0.0 against -0.0 counts as a
// difference. The size check comes first because the loop indexes both lists with the same i.
bool same_bits(const SimResult& a, const SimResult& b) {
    if (a.trajectory.size() != b.trajectory.size()) return false;
    for (std::size_t i = 0; i < a.trajectory.size(); ++i) {
        const auto& p = a.trajectory[i];
        const auto& q = b.trajectory[i];
        if (std::memcmp(&p.time, &q.time, sizeof(double)) || std::memcmp(&p.x, &q.x, sizeof(double)) ||
            std::memcmp(&p.y, &q.y, sizeof(double)) || std::memcmp(&p.z, &q.z, sizeof(double)) || p.phase != q.phase)
            return false;
    }
    return a.final_position == b.final_position && a.end == b.end && a.carry == b.carry && a.total == b.total;
}

TEST(SimulateShot, ZeroLaunchRestsAtStart) {
    const FlatTerrain ground;
    const SimResult r = simulate_shot({3, 4, 0}, NORTH, Launch{}, Environment{}, ground, std::nullopt, SHOT);
    EXPECT_EQ(r.end, SimEnd::Rest);
    EXPECT_EQ(r.final_position, (Vec3{3, 4, 0}));
    // A ball that never leaves still has a first landing, at its start, with zero carry and a
    // single point in the ground phase.
    ASSERT_TRUE(r.first_landing.has_value());
    EXPECT_EQ(*r.first_landing, (Vec3{3, 4, 0}));
    EXPECT_EQ(r.carry, 0.0);
    EXPECT_EQ(r.total, 0.0);
    EXPECT_EQ(r.apex, 0.0);
    ASSERT_EQ(r.trajectory.size(), 1u);
    EXPECT_EQ(r.trajectory[0].phase, 2);
}

TEST(SimulateShot, TypicalShotsOverFlatGround) {
    const FlatTerrain ground;
    const SimResult dr = simulate_shot({}, NORTH, DRIVER, Environment{}, ground, std::nullopt, SHOT);
    const SimResult i7 = simulate_shot({}, NORTH, SEVEN_IRON, Environment{}, ground, std::nullopt, SHOT);
    for (const SimResult* r : {&dr, &i7}) {
        EXPECT_EQ(r->end, SimEnd::Rest);
        EXPECT_GT(r->total, r->carry);
        // With no side angle, tilted spin or wind set, nothing should push the ball sideways, so
        // only rounding noise is allowed.
        EXPECT_NEAR(r->offline, 0.0, 1e-9);
        EXPECT_GT(r->descent_deg, 20.0);
        EXPECT_GT(r->flight_time, 3.0);
        ASSERT_FALSE(r->trajectory.empty());
        EXPECT_EQ(r->trajectory.front().phase, 0);
        EXPECT_EQ(r->trajectory.back().phase, 2);
        for (std::size_t i = 1; i < r->trajectory.size(); ++i) {
            // Times must rise strictly: landing and coming to rest may not add a second point at
            // the same instant.
            EXPECT_GT(r->trajectory[i].time, r->trajectory[i - 1].time);
        }
    }
    // Wide ranges in metres that catch a broken model without pinning exact values.
    EXPECT_GT(dr.carry, 200.0);
    EXPECT_LT(dr.carry, 290.0);
    EXPECT_GT(i7.carry, 130.0);
    EXPECT_LT(i7.carry, 175.0);
    EXPECT_GT(dr.carry, i7.carry);
    EXPECT_GT(i7.apex, 15.0);
}

TEST(SimulateShot, CurveAndAimDirection) {
    const FlatTerrain ground;
    Launch fade = SEVEN_IRON;
    // A positive spin axis curves the ball to the right of the aim; the negative side angle below
    // starts it to the left.
    fade.spin_axis = 15;
    const SimResult right = simulate_shot({}, NORTH, fade, Environment{}, ground, std::nullopt, SHOT);
    EXPECT_GT(right.offline, 5.0);
    EXPECT_GT(right.final_position.x, 5.0);
    Launch pull = SEVEN_IRON;
    pull.hla = -5;
    EXPECT_LT(simulate_shot({}, NORTH, pull, Environment{}, ground, std::nullopt, SHOT).offline, -5.0);
    // Aiming east: the ball goes east; the right of the aim is south.
    const SimResult east = simulate_shot({}, {2, 0, 0}, fade, Environment{}, ground, std::nullopt, SHOT);
    EXPECT_GT(east.final_position.x, 100.0);
    EXPECT_LT(east.final_position.y, -5.0);
    // The aim here has length 2, so matching the north shot shows that only its direction counts
    // and that offline is measured relative to it.
    EXPECT_NEAR(east.offline, right.offline, 1e-6);
}

TEST(SimulateShot, StartHeightAndInvalidPositions) {
    const FlatTerrain raised(2.0, 5000, FAIRWAY_SAMPLE);
    const SimResult below = simulate_shot({0, 0, -3}, NORTH, Launch{}, Environment{}, raised, std::nullopt, SHOT);
    // A start under the ground is lifted to the surface, and a NaN height is replaced by the
    // ground height. A NaN in x or y, tested further down, has no such fallback and gives Invalid.
    EXPECT_EQ(below.trajectory.front().z, 2.0);
    const SimResult nan_z = simulate_shot({0, 0, NaN}, NORTH, Launch{}, Environment{}, raised, std::nullopt, SHOT);
    EXPECT_EQ(nan_z.final_position, (Vec3{0, 0, 2}));
    // A ball on a tee 5 cm up is kept there and drops.
    const SimResult teed = simulate_shot({0, 0, 2.05}, NORTH, Launch{}, Environment{}, raised, std::nullopt, SHOT);
    EXPECT_EQ(teed.trajectory.front().z, 2.05);
    EXPECT_EQ(teed.end, SimEnd::Rest);
    EXPECT_NEAR(teed.final_position.z, 2.0, 1e-12);

    // No terrain under the start: Invalid at the start as given.
    for (const Vec3 start : {Vec3{6000, 0, 1}, Vec3{NaN, 0, 0}}) {
        const SimResult shot = simulate_shot(start, NORTH, DRIVER, Environment{}, raised, std::nullopt, SHOT);
        EXPECT_EQ(shot.end, SimEnd::Invalid);
        // Exactly one point is kept for an invalid start. Its phase tells the entry point: 0 from
        // simulate_shot, 2 from simulate_roll.
        ASSERT_EQ(shot.trajectory.size(), 1u);
        EXPECT_EQ(shot.trajectory[0].phase, 0);
        const SimResult putt = simulate_roll(start, NORTH, 2.0, Environment{}, raised, std::nullopt, SHOT);
        EXPECT_EQ(putt.end, SimEnd::Invalid);
        EXPECT_EQ(putt.trajectory[0].phase, 2);
    }
    // Leaving a small flat square in the air or on the ground.
    const FlatTerrain small(0, 50, FAIRWAY_SAMPLE);
    // The driver carries more than 200 m, so it leaves this terrain before it can land.
    EXPECT_EQ(simulate_shot({}, NORTH, DRIVER, Environment{}, small, std::nullopt, SHOT).end, SimEnd::Invalid);
    EXPECT_EQ(simulate_roll({}, NORTH, 60, Environment{}, small, std::nullopt, SHOT).end, SimEnd::Invalid);
    // Non-finite launch values count as 0.
    const Launch broken{NaN, NaN, NaN, NaN, NaN};
    EXPECT_EQ(simulate_shot({}, NORTH, broken, Environment{}, small, std::nullopt, SHOT).end, SimEnd::Rest);
    // Out of time in the air.
    const SimOptions short_time{0.001, 1.0, 0.02, 0, 1};
    const SimResult timed = simulate_shot({}, NORTH, DRIVER, Environment{}, FlatTerrain{}, std::nullopt, short_time);
    // The driver needs over 3 s to come down, so a limit of 1 s cuts it off in flight: the end is
    // Invalid, there is no landing, and flight_time holds the time flown so far.
    EXPECT_EQ(timed.end, SimEnd::Invalid);
    EXPECT_FALSE(timed.first_landing.has_value());
    EXPECT_NEAR(timed.flight_time, 1.0, 1e-9);
}

TEST(SimulateShot, WaterAndOutOfBounds) {
    TestTerrain t;
    // The seven iron carries at least 130 m, so its first landing is already beyond this border.
    t.border = 100;
    t.beyond = SurfaceKind::Water;
    const SimResult wet = simulate_shot({}, NORTH, SEVEN_IRON, Environment{}, t, std::nullopt, SHOT);
    EXPECT_EQ(wet.end, SimEnd::Water);
    ASSERT_TRUE(wet.first_landing.has_value());
    EXPECT_EQ(wet.end_point, *wet.first_landing);
    EXPECT_EQ(wet.final_position, wet.end_point);
    // The start is the origin and the line runs due north, so carry equals the y of the landing
    // point.
    EXPECT_NEAR(wet.carry, wet.end_point.y, 1e-9);
    EXPECT_EQ(wet.trajectory.back().phase, 1);

    // Kind 2 and any other value than 0 or 1 are out of bounds.
    for (const auto kind : {SurfaceKind::OutOfBounds, static_cast<SurfaceKind>(7)}) {
        t.beyond = kind;
        const SimResult oob = simulate_shot({}, NORTH, SEVEN_IRON, Environment{}, t, std::nullopt, SHOT);
        EXPECT_EQ(oob.end, SimEnd::OutOfBounds);
        // A putt rolling over the line stops there.
        const SimResult putt = simulate_roll({0, 95, 0}, NORTH, 4.0, Environment{}, t, std::nullopt, SHOT);
        EXPECT_EQ(putt.end, SimEnd::OutOfBounds);
        // The roll is stopped on the first step past the line. At no more than 4 m/s a 1 ms step
        // covers at most 4 mm, well inside the 1 cm allowed.
        EXPECT_GT(putt.end_point.y, 100.0);
        EXPECT_LT(putt.end_point.y, 100.01);
        EXPECT_EQ(putt.trajectory.back().phase, 2);
        EXPECT_FALSE(putt.first_landing.has_value());
        EXPECT_EQ(putt.carry, 0.0);
    }
}

TEST(SimulateShot, LandingInTheCup) {
    // A ball dropped straight onto the cup: impact speed from the drop height.
    const FlatTerrain ground;
    const CupTarget cup{0, 0, 0, 0.054};
    // Without air there is no drag, so a fall from height h lands at sqrt(2gh), which the drop
    // heights below rely on.
    const Environment vacuum{0.0, {}, 9.80665};
    auto drop = [&](double impact_speed) {
        // For 9.9 m/s this gives 98.01 / 19.6133, about 5.0 m. The start is 1 cm off centre,
        // inside the 5.4 cm cup, and sample interval 0 records every step, so the bounce height
        // can be read from the points.
        const double h = impact_speed * impact_speed / (2 * 9.80665);
        return simulate_shot({0.01, 0, h}, NORTH, Launch{}, vacuum, ground, cup, SimOptions{0.001, 40, 0, 0, 1});
    };
    const SimResult in = drop(9.9);
    EXPECT_EQ(in.end, SimEnd::Holed);
    // A holed ball is moved to the cup centre, not left 1 cm off where it came down.
    EXPECT_EQ(in.final_position, (Vec3{0, 0, 0}));
    EXPECT_EQ(in.trajectory.back().phase, 1);
    // At 10 m/s it bounces (and may drop on a slower later landing).
    const SimResult fast = drop(10.05);
    EXPECT_GT(fast.trajectory.back().time, fast.flight_time + 0.1);
    double bounce_top = 0;
    // Only points after the first landing count, since the drop itself starts metres above the 5
    // cm threshold.
    for (const auto& p : fast.trajectory) {
        if (p.time > fast.flight_time) bounce_top = std::max(bounce_top, p.z);
    }
    EXPECT_GT(bounce_top, 0.05);
}

// A frictionless green: the ball keeps its speed, so it crosses the cup at
// the speed it was putted.
SimResult putt_across(double speed, std::uint8_t level, double lateral) {
    const SurfaceSample ice{0.3, 0.35, 0.0, 0.9, SurfaceKind::Ground};
    const FlatTerrain green(0, 5000, ice);
    const CupTarget cup{lateral, 1.0, 0, 0.054};
    // Nothing slows the ball on this surface, so the time limit is cut to 3 s to keep a missed
    // putt from running on.
    return simulate_roll({}, NORTH, speed, Environment{}, green, cup, SimOptions{0.001, 3, 0.02, 0, level});
}

TEST(SimulateRoll, CupCaptureThresholds) {
    struct Case {
        std::uint8_t level;
        double limit;   // at the centre
        double factor;  // cup radius factor
    };
    // Level 1 is the base; level 0 catches balls 1.35 times as fast (1.63 * 1.35 = 2.2005) over a
    // wider cup, and level 2 only 0.85 times as fast over a narrower one.
    const Case cases[] = {{1, 1.63, 1.0}, {0, 2.2005, 1.25}, {2, 1.3855, 0.9}};
    for (const auto& c : cases) {
        for (const double off : {0.0, 0.5}) {
            // Away from the centre the limit shrinks with the chord across the cup. Half a radius
            // off at level 1 gives 1.63 * 0.866, about 1.41 m/s, with the line passing 0.027 m
            // from the centre. Testing 0.5 % either side brackets the threshold tightly.
            const double limit = c.limit * std::sqrt(1 - off * off);
            const double lateral = off * 0.054 * c.factor;
            const SimResult in = putt_across(limit * 0.995, c.level, lateral);
            EXPECT_EQ(in.end, SimEnd::Holed) << int(c.level) << " " << off;
            EXPECT_EQ(in.final_position, (Vec3{lateral, 1.0, 0}));
            EXPECT_EQ(in.trajectory.back().phase, 2);
            EXPECT_NE(putt_across(limit * 1.005, c.level, lateral).end, SimEnd::Holed) << int(c.level) << " " << off;
        }
    }
}

TEST(SimulateRoll, LipOutPlacesBallOnTheRim) {
    // 1.8 m/s is above the 1.63 m/s limit of level 1, so the ball meets the cup but is not
    // captured.
    const SimResult r = putt_across(1.8, 1, 0.0);
    EXPECT_EQ(r.end, SimEnd::Rest);
    bool on_rim = false;
    for (const auto& p : r.trajectory) {
        const double d = std::hypot(p.x, p.y - 1.0);
        // The ball is put 0.1 mm outside the cup radius, 0.0541 m from the centre, and that spot
        // must appear among the recorded points.
        if (std::fabs(d - (0.054 + 0.0001)) < 1e-9) on_rim = true;
    }
    EXPECT_TRUE(on_rim);
    // The radial speed was cut: the ball ends well short of a free roll.
    EXPECT_LT(r.final_position.y, 1.0 + 1.8 * 3);
    EXPECT_GT(r.final_position.y, 1.0);
}

TEST(SimulateRoll, PuttOnLevelGreen) {
    const SurfaceSample green_sample{0.3, 0.35, 0.2, 0.9, SurfaceKind::Ground};
    const FlatTerrain green(0, 5000, green_sample);
    // The diagonal aim is not of unit length; the putt should still start at 2 m/s, roll about
    // 1.02 m and end with equal x and y.
    const SimResult r = simulate_roll({}, {1, 1, 0}, 2.0, Environment{}, green, std::nullopt, SHOT);
    EXPECT_EQ(r.end, SimEnd::Rest);
    EXPECT_EQ(r.carry, 0.0);
    EXPECT_EQ(r.flight_time, 0.0);
    EXPECT_FALSE(r.first_landing.has_value());
    // Roughly v² / (2 · (5/7)... ) : rolling resistance 0.2 decelerates by 0.2 g.
    EXPECT_NEAR(r.total, 4.0 / (2 * 0.2 * 9.80665), 0.05);
    EXPECT_NEAR(r.final_position.x, r.final_position.y, 1e-9);
    for (const auto& p : r.trajectory) EXPECT_EQ(p.phase, 2);
}

TEST(SimulateShot, DeterministicAndCanopyCooldown) {
    TestTerrain t;
    t.canopy = true;
    t.canopy_y0 = 60;
    t.canopy_y1 = 64;
    t.canopy_top = 40;
    // Same options as SHOT apart from the seed, which matters once the ball meets the canopy.
    const SimOptions seeded{0.001, 40, 0.02, 12345, 1};
    const SimResult a = simulate_shot({}, NORTH, DRIVER, Environment{}, t, std::nullopt, seeded);
    const SimResult b = simulate_shot({}, NORTH, DRIVER, Environment{}, t, std::nullopt, seeded);
    EXPECT_TRUE(same_bits(a, b));
    const SimResult free = simulate_shot({}, NORTH, DRIVER, Environment{}, TestTerrain{}, std::nullopt, seeded);
    EXPECT_LT(a.total, free.total * 0.6);  // the canopy took most of its speed
    SimOptions other = seeded;
    other.seed = 999;
    // Another seed must change the flight, which shows that the canopy hit really draws on it.
    EXPECT_FALSE(same_bits(a, simulate_shot({}, NORTH, DRIVER, Environment{}, t, std::nullopt, other)));

    // Without trees, repeated runs (and sample interval 0) stay identical.
    const FlatTerrain ground;
    const SimOptions every{0.001, 40, 0, 0, 1};
    const SimResult c = simulate_shot({}, NORTH, SEVEN_IRON, make_environment(300, 25, 0.5), ground, std::nullopt, every);
    const SimResult d = simulate_shot({}, NORTH, SEVEN_IRON, make_environment(300, 25, 0.5), ground, std::nullopt, every);
    EXPECT_TRUE(same_bits(c, d));
    // Every step is a point: about one per millisecond.
    EXPECT_GT(c.trajectory.size(), static_cast<std::size_t>(c.trajectory.back().time / 0.001 * 0.9));
}

TEST(SimulateShot, CanopyCountsOncePerQuarterSecond) {
    // A canopy that reports a hit for every segment: only one hit per 0.25 s
    // may slow the ball, so it still flies on.
    struct Forest final : TerrainQuery {
        // Mutable because the terrain query is const. It counts how often the simulator asks, not
        // how often the ball is slowed.
        mutable int hits = 0;
        std::optional<double> height_at(double, double) const override { return 0.0; }
        Vec3 normal_at(double, double) const override { return {0, 0, 1}; }
        SurfaceSample surface_at(double, double) const override { return FAIRWAY_SAMPLE; }
        TreeHit tree_on_segment(Vec3, Vec3 to) const override {
            ++hits;
            return TreeHit{to, {}, TreeKind::Canopy};
        }
    } forest;
    const SimResult r = simulate_shot({}, NORTH, SEVEN_IRON, Environment{}, forest, std::nullopt, SHOT);
    EXPECT_TRUE(r.first_landing.has_value());
    // The flight lasted a while, and the speed factor (at most 0.6 per hit)
    // was applied about four times a second, not a thousand.
    EXPECT_GT(r.flight_time, 0.3);
    // In over 0.3 s of 1 ms steps the terrain is asked hundreds of times, and each answer is a
    // hit; the flight lasts only because most of them are ignored.
    EXPECT_GT(forest.hits, 100);
}

TEST(ClampSymmetric, Table) {
    struct Case {
        double value, limit, want;
    };
    // A value that is NaN or infinite gives 0, not the limit. A NaN limit leaves the value
    // unclamped, while a zero or negative limit gives 0.
    const Case cases[] = {{5, 2, 2}, {-5, 2, -2}, {NaN, 2, 0}, {1, 0, 0}, {1, NaN, 1}, {1.5, 2, 1.5},
                          {std::numeric_limits<double>::infinity(), 2, 0}, {1, -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(clamp_symmetric(c.value, c.limit), c.want);
}

}  // namespace
