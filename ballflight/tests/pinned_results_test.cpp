// Results other code and peers rely on, pinned to the bit: the putt-speed
// solver, the default club table and the shortened launches. A change here
// means the model's arithmetic changed, not just its speed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ballflight/clubs.hpp"
#include "ballflight/simulate.hpp"

namespace {

using namespace ballflight;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Changes gravity alone; the other fields keep their Environment defaults, so a result can differ
// from the STD case only through g.
Environment with_gravity(double g) {
    Environment e{};
    e.gravity = g;
    return e;
}

TEST(PinnedResults, PuttSolverSpeeds) {
    const Environment STD{};
    const Environment HEAT = make_environment(120, 18, 0.5);
    const Environment ZERO_G = with_gravity(0);    // the ball never slows down
    const Environment NEG_G = with_gravity(-3);    // the ball speeds up
    const Environment NEG_BIG = with_gravity(-400);  // the ball takes off
    struct Case {
        double distance;
        double stimp;
        Environment air;
        std::uint64_t speed_bits;
    };
    // The last column is the returned speed as raw double bits. The rows for -1 m, NaN and both
    // negative gravities expect one and the same pattern: no roll counts as short there, so the
    // search sinks to the bottom of its range.
    const Case cases[] = {
        {0.3, 10, STD, 0x3fec1de70199999aULL},
        {3, 10, STD, 0x3ffef06ab4000000ULL},
        {7.5, 8, HEAT, 0x400a5b673d333334ULL},
        {14, 13, STD, 0x400be9d696000000ULL},
        {25, 11, STD, 0x4014264cab000000ULL},
        {60, 10, STD, 0x40204b23ac800000ULL},
        {std::hypot(9.75, 0.25), 10, HEAT, 0x400ab99e9d333334ULL},
        {3, 0, STD, 0x402dfffff119999aULL},
        {-1, 10, STD, 0x3fb999a10ccccccdULL},
        {NaN, 10, STD, 0x3fb999a10ccccccdULL},
        {6, INF, STD, 0x3fc47abdd3333334ULL},
        {4, 10, ZERO_G, 0x3fbc28c373333332ULL},
        {4, 10, NEG_G, 0x3fb999a10ccccccdULL},
        {4, 10, NEG_BIG, 0x3fb999a10ccccccdULL},
    };
    for (const Case& c : cases) {
        const double v = solve_putt_speed(c.distance, c.stimp, c.air);
        EXPECT_EQ(bits(v), c.speed_bits) << c.distance << " m, stimp " << c.stimp << ": " << std::hexfloat << v;
    }
}

// The solver as a plain bisection over full rolls: the reference the fast
// solver must match bit for bit.
double reference_putt_speed(double distance, double stimp, const Environment& air) {
    const FlatTerrain green = standard_flat_ground(putt_green_sample(stimp));
    // In order: 1 ms steps, at most 40 s of roll, a trajectory point every 0.2 s, seed 0 and cup
    // level 1. No cup is passed to the roll below.
    const SimOptions options{0.001, 40.0, 0.2, 0, 1};
    const double target = distance + 0.4;
    double low = 0.1;
    double high = 15.0;
    // The 24 halvings shrink the 14.9 m/s bracket to about 8.9e-7 m/s. The count and the starting
    // bounds are part of the pinned result, since changing either changes the returned bits.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2.0;
        const SimResult r = simulate_roll({}, {0, 1, 0}, mid, air, green, std::nullopt, options);
        // A NaN target makes this comparison false, so high moves down each time. A target of -0.6
        // (distance -1) does the same and ends at 0.1 + 14.9 / 2^25, about 0.10000044.
        if (r.total < target) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return (low + high) / 2.0;
}

TEST(PinnedResults, PuttSolverMatchesFullRolls) {
    // Negative zero compares equal to zero but carries a sign bit, so it checks that the fast
    // solver treats it just as the full rolls do.
    const Environment airs[] = {make_environment(0, 20, 0.5), with_gravity(1.62), with_gravity(-0.0)};
    for (const Environment& air : airs) {
        for (const double stimp : {7.5, 12.0}) {
            for (const double distance : {0.05, 0.9, 2.35, 4.4, 8.125, 11.7}) {
                EXPECT_EQ(bits(solve_putt_speed(distance, stimp, air)), bits(reference_putt_speed(distance, stimp, air)))
                    << distance << " m, stimp " << stimp << ", g " << air.gravity;
            }
        }
    }
}

TEST(PinnedResults, ClubTableAndShortenedLaunches) {
    const Environment air = make_environment(120, 18, 0.5);
    const std::uint64_t carries[13] = {
        0x406d8961d1759bffULL, 0x406bddfef798a788ULL, 0x406a235232eed233ULL, 0x40685c6259eba9d0ULL,
        0x4066ac875f4e2da2ULL, 0x4064f55e577dfdacULL, 0x40634c1c571323e3ULL, 0x4061c0d9992d90a3ULL,
        0x40604425e64ff238ULL, 0x405da3011de6cb16ULL, 0x405a0f58307b007eULL, 0x4055d017260c712fULL,
        0x405198a9d3fed3b6ULL,
    };
    const std::vector<ClubRow> rows = default_club_table(air);
    // Stops the test here on a wrong size, because the loop below indexes 13 rows without
    // checking.
    ASSERT_EQ(rows.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(bits(rows[i].carry), carries[i]) << i;

    struct Shortened {
        double distance;
        std::uint64_t speed_bits;
        std::uint64_t spin_bits;
    };
    const Shortened shortened[] = {
        {60, 0x40414249404c8bc9ULL, 0x40a0c79658000000ULL},
        {120, 0x4047e364a6c7eae3ULL, 0x40a25d0c77ffffffULL},
        {175, 0x404d382b6c204f2aULL, 0x40a3a31ca8000000ULL},
    };
    for (const Shortened& s : shortened) {
        // The rows were built in this same air, so a change in the table's arithmetic can also
        // show up here.
        const Launch l = launch_for_distance(rows, 6, s.distance, air);
        EXPECT_EQ(bits(l.ball_speed), s.speed_bits) << s.distance;
        EXPECT_EQ(bits(l.total_spin), s.spin_bits) << s.distance;
    }
}

}  // namespace
