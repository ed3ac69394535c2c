#include "ballflight/putt_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "ballflight/clubs.hpp"
#include "ballflight/simulate.hpp"

namespace {

using namespace ballflight;

// A green tilted as a plane: height falls by `fall_x` per metre east and
// `fall_y` per metre north.
struct TiltedGreen final : TerrainQuery {
    double fall_x = 0.0;
    double fall_y = 0.0;
    SurfaceSample surface = putt_green_sample(10.0);

    TiltedGreen(double fx, double fy) : fall_x(fx), fall_y(fy) {}
    std::optional<double> height_at(double x, double y) const override { return -fall_x * x - fall_y * y; }
    Vec3 normal_at(double, double) const override { return {fall_x, fall_y, 1.0}; }
    SurfaceSample surface_at(double, double) const override { return surface; }
    TreeHit tree_on_segment(Vec3, Vec3) const override { return TreeHit{}; }
};

const CupTarget hole{0.0, 6.0, 0.0, 0.054};
const Vec3 ball{0.0, 0.0, 0.0};

SimResult putt(const TiltedGreen& g, const PuttLine& line, bool with_cup) {
    const CupTarget cup{hole.x, hole.y, *g.height_at(hole.x, hole.y), hole.radius};
    return simulate_roll(ball, line.aim, line.speed, Environment{}, g, with_cup ? std::optional(cup) : std::nullopt,
                         SimOptions{});
}

// Uphill, downhill, across and diagonal on 1 to 3 % slopes: the read putt
// without a cup rests a little past the hole, and with the cup it drops.
TEST(PuttLine, RestsJustPastTheHoleOnSlopes) {
    const struct {
        const char* name;
        double fall_x, fall_y;
    } cases[] = {{"plat", 0.0, 0.0},          {"montée 2 %", 0.0, -0.02}, {"descente 2 %", 0.0, 0.02},
                 {"dévers 3 %", 0.03, 0.0},   {"dévers -1 %", -0.01, 0.0}, {"diagonale", 0.02, -0.02},
                 {"descente 3 %", 0.0, 0.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TiltedGreen g(c.fall_x, c.fall_y);
        const PuttLine line = solve_putt_line(ball, hole, Environment{}, g);
        ASSERT_TRUE(std::isfinite(line.speed));
        EXPECT_NEAR(std::hypot(line.aim.x, line.aim.y), 1.0, 1e-9);
        const SimResult free = putt(g, line, false);
        ASSERT_EQ(free.end, SimEnd::Rest);
        const Vec3 rest = free.final_position;
        // Past the hole by the aimed amount along the line, within a foot of it
        // even after the last of the break.
        EXPECT_NEAR(rest.y - hole.y, PUTT_PAST_HOLE, 0.03);
        EXPECT_LE(std::hypot(rest.x - hole.x, rest.y - hole.y), 0.3048);
        EXPECT_EQ(putt(g, line, true).end, SimEnd::Holed);
    }
}

// The pace follows the slope: more uphill, less downhill than the flat
// green's; a side slope turns the line up the hill.
TEST(PuttLine, PaceAndLineFollowTheSlope) {
    const double flat = solve_putt_line(ball, hole, Environment{}, TiltedGreen(0.0, 0.0)).speed;
    EXPECT_GT(solve_putt_line(ball, hole, Environment{}, TiltedGreen(0.0, -0.02)).speed, flat * 1.05);
    EXPECT_LT(solve_putt_line(ball, hole, Environment{}, TiltedGreen(0.0, 0.02)).speed, flat * 0.95);
    // Falling east: the ball breaks east, so the line starts west of the hole.
    const PuttLine across = solve_putt_line(ball, hole, Environment{}, TiltedGreen(0.03, 0.0));
    EXPECT_LT(across.aim.x, -0.01);
    const PuttLine mirrored = solve_putt_line(ball, hole, Environment{}, TiltedGreen(-0.03, 0.0));
    EXPECT_NEAR(mirrored.aim.x, -across.aim.x, 1e-6);
    EXPECT_NEAR(mirrored.speed, across.speed, 1e-6);
}

// On a flat green the along-the-line pace agrees with the flat solver's
// (which aims 0.4 m past rather than PUTT_PAST_HOLE).
TEST(PuttLine, FlatPaceMatchesTheFlatSolver) {
    const TiltedGreen g(0.0, 0.0);
    const double along = solve_putt_speed_along(ball, {0.0, 1.0, 0.0}, hole, Environment{}, g);
    const double flat = solve_putt_speed(hole.y - 0.4 + PUTT_PAST_HOLE, 10.0, Environment{});
    EXPECT_NEAR(along, flat, 0.01);
}

// A hole under the ball and a start off the terrain give a finite answer.
TEST(PuttLine, DegenerateInputsStayFinite) {
    const TiltedGreen g(0.02, 0.0);
    const PuttLine here = solve_putt_line(ball, CupTarget{0.0, 0.0, 0.0, 0.054}, Environment{}, g);
    EXPECT_TRUE(std::isfinite(here.speed));
    EXPECT_GT(here.speed, 0.0);
    const PuttLine nan = solve_putt_line(ball, CupTarget{std::nan(""), 1.0, 0.0, 0.054}, Environment{}, g);
    EXPECT_TRUE(std::isfinite(nan.speed));
    EXPECT_TRUE(std::isfinite(nan.aim.x) && std::isfinite(nan.aim.y));
}

}  // namespace
