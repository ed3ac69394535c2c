/*
 * Checks the air model, the cleaning of simulation inputs, the random generator and the
 * acceleration on a ball in flight. Expected values are compared exactly where an input is
 * replaced or passed through, and with a tolerance or by sign where a formula is at work. The
 * aerodynamic tests go through one helper that fixes density and gravity, so that wind, velocity,
 * spin and height are what varies.
 */
#include "ballflight/aero.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ballflight/sim_state.hpp"

namespace {

using namespace ballflight;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(Environment, AirDensity) {
    EXPECT_NEAR(make_environment(0, 15, 0).density, 1.225, 0.001);
    // Humidity may come as a percentage or a fraction: 50 and 0.5 must give the same density.
    EXPECT_EQ(make_environment(300, 20, 50).density, make_environment(300, 20, 0.5).density);
    // Negative humidity counts as dry air.
    EXPECT_EQ(make_environment(300, 20, -1).density, make_environment(300, 20, 0).density);
    // Humid air is lighter, thin air at altitude too.
    EXPECT_LT(make_environment(0, 25, 1).density, make_environment(0, 25, 0).density);
    EXPECT_LT(make_environment(1500, 15, 0.5).density, make_environment(0, 15, 0.5).density);
    // Altitude is limited, at 40000 m or lower, so both values end at the same density.
    EXPECT_EQ(make_environment(90000, 15, 0).density, make_environment(40000, 15, 0).density);
    const Environment e = make_environment(100, 15, 0.5);
    EXPECT_EQ(e.wind, Vec3{});
    EXPECT_EQ(e.gravity, 9.80665);
}

TEST(SimState, SanitisesAirOptionsAndAim) {
    const FlatTerrain ground;
    struct Case {
        double step, max_time, interval;
        double want_step, want_max, want_interval;
    };
    // A step above 0.01 is cut to 0.01, while zero, negative and non-finite steps become 0.001.
    // Unusable time limits become 40 s and unusable sample intervals 0.
    const Case cases[] = {
        {0.05, 10, 0.02, 0.01, 10, 0.02},  {0, 0, 0, 0.001, 40, 0},       {-1, -5, -1, 0.001, 40, 0},
        {NaN, NaN, NaN, 0.001, 40, 0},     {INF, INF, INF, 0.001, 40, 0}, {0.002, 3, 0.1, 0.002, 3, 0.1},
    };
    for (const auto& c : cases) {
        const SimOptions o{c.step, c.max_time, c.interval, 0, 1};
        const SimState s = sim_state_new({}, 0, 1, Environment{}, ground, nullptr, o, false);
        EXPECT_EQ(s.time_step, c.want_step);
        EXPECT_EQ(s.max_time, c.want_max);
        EXPECT_EQ(s.sample_interval, c.want_interval);
        // The first sample is due one interval after the start.
        EXPECT_EQ(s.next_sample, c.want_interval);
    }

    // One infinite component is enough to drop the whole wind. The aim (3, 4) has length 5, which
    // gives (0.6, 0.8); right is that vector turned clockwise, (y, −x).
    const Environment bad{NaN, {1, INF, 0}, NaN};
    SimState s = sim_state_new({}, 3, 4, bad, ground, nullptr, SimOptions{}, false);
    EXPECT_EQ(s.density, 1.225);
    EXPECT_EQ(s.gravity, 9.80665);
    EXPECT_EQ(s.wind, Vec3{});
    EXPECT_EQ(s.forward, (Vec3{0.6, 0.8, 0}));
    EXPECT_EQ(s.right, (Vec3{0.8, -0.6, 0}));

    s = sim_state_new({}, 0, 0, Environment{-2, {}, -3}, ground, nullptr, SimOptions{}, false);
    EXPECT_EQ(s.density, 0.0);
    EXPECT_EQ(s.gravity, -3.0);  // only non-finite gravity is replaced
    EXPECT_EQ(s.forward, (Vec3{0, 1, 0}));
    s = sim_state_new({}, NaN, 1, Environment{}, ground, nullptr, SimOptions{}, false);
    EXPECT_EQ(s.forward, (Vec3{0, 1, 0}));
    // An unknown cup level is the regulation cup.
    s = sim_state_new({}, 0, 1, Environment{}, ground, nullptr, SimOptions{0.001, 40, 0.02, 0, 9}, false);
    EXPECT_EQ(s.cup_level, 1);
}

TEST(SimState, RandomGenerator) {
    EXPECT_EQ(rng_seed_state(0x61C8864680B583EBULL), 0x2545F4914F6CDD1DULL);
    std::uint64_t a = rng_seed_state(7);
    std::uint64_t b = rng_seed_state(7);
    // A zero state would stay zero through the shifts and xors below, so a seed must not lead to
    // one.
    EXPECT_NE(a, 0u);
    for (int i = 0; i < 100; ++i) {
        // The draw advances the state it is given, so both copies must be stepped equally often to
        // stay comparable.
        const double u = rng_next_unit(a);
        EXPECT_EQ(u, rng_next_unit(b));
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    // Hand-checked first draw from state 1.
    std::uint64_t one = 1;
    const double u = rng_next_unit(one);
    // Worked through: 1 >> 12 adds nothing, 1 << 25 gives 33554433, and that shifted right by 27
    // is 0, so the new state is 33554433.
    std::uint64_t x = 1;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    EXPECT_EQ(one, x);
    // The product wraps at 64 bits; its top 53 bits divided by 2^53 fit a double exactly and stay
    // below 1.
    EXPECT_EQ(u, static_cast<double>((x * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0);
}

// Density and gravity are the values that a bad environment is replaced with.
Vec3 accel(Vec3 wind, Vec3 v, Vec3 spin, double h) {
    return aero_acceleration(AERO_PARAMS, 1.225, 9.80665, wind, v, spin, h);
}

TEST(Aero, WindProfileAndGravity) {
    const Vec3 wind{5, 0, 0};
    // Moving with the air felt at its height: gravity only.
    EXPECT_EQ(accel(wind, wind, {0, 0, 100}, 10), (Vec3{0, 0, -9.80665}));
    // Logarithmic wind profile relative to 10 m, about 0.484 at 0.5 m. The same factor must hold
    // at 0.2 m, so heights below 0.5 m count as 0.5 m.
    const double f05 = std::log(0.5 / 0.03) / std::log(10 / 0.03);
    EXPECT_EQ(accel(wind, wind * f05, {}, 0.2), (Vec3{0, 0, -9.80665}));
    EXPECT_EQ(accel(wind, wind * f05, {}, 0.5), (Vec3{0, 0, -9.80665}));
    // Above 10 m the wind counts more than fully: a ball moving with the
    // 10 m wind feels a push along it.
    EXPECT_GT(accel(wind, wind, {}, 40).x, 0.0);
    // Spin without airspeed must give no force, and no NaN from a division by zero speed.
    EXPECT_EQ(accel({}, {}, {0, 0, 50}, 1), (Vec3{0, 0, -9.80665}));
}

TEST(Aero, DragAndLift) {
    const Vec3 v{0, 60, 0};
    // No spin: pure drag along −v, no lift.
    const Vec3 a0 = accel({}, v, {}, 5);
    EXPECT_EQ(a0.x, 0.0);
    EXPECT_EQ(a0.z, -9.80665);
    EXPECT_LT(a0.y, 0.0);
    // Backspin about +x lifts a northbound ball.
    const Vec3 a1 = accel({}, v, {300, 0, 0}, 5);
    EXPECT_GT(a1.z, -9.80665);
    EXPECT_LT(a1.y, a0.y);  // spin adds drag
    // Spin ratios beyond the cap add no more drag (lift grows slowly near 0.33).
    const double w2 = 2.0 * 60 / BALL_RADIUS;   // ratio 2
    const double w6 = 0.6 * 60 / BALL_RADIUS;   // ratio 0.6
    // Force scale at 60 m/s (3600 is 60²): dividing an acceleration by k leaves the bare drag or
    // lift coefficient.
    const double k = 1.225 * BALL_AREA * 3600 / (2 * BALL_MASS);
    const double drag2 = -accel({}, v, {w2, 0, 0}, 5).y / k;
    const double drag6 = -accel({}, v, {w6, 0, 0}, 5).y / k;
    EXPECT_NEAR(drag2, drag6, 1e-12);
    // Gravity is added back first, so that the lift alone remains.
    const double lift_big = (accel({}, v, {1e6, 0, 0}, 5).z + 9.80665) / k;
    EXPECT_NEAR(lift_big, 0.33, 1e-9);
    // Lift continuous at S*.
    const double s_star = 1.875 / (2 * 3.11);
    const double w_star = s_star * 60 / BALL_RADIUS;
    const double below = accel({}, v, {w_star * (1 - 1e-9), 0, 0}, 5).z;
    const double above = accel({}, v, {w_star * (1 + 1e-9), 0, 0}, 5).z;
    EXPECT_NEAR(below, above, 1e-6);
}

}  // namespace
