/*
 * Checks how play mode, lie and stance slope change a launch, and how firmness scales a surface.
 * The lie factors and the slope step are also called directly, so their numbers can be checked
 * apart from the full adjust_launch. slope_angles turns a ground normal and an aim into the
 * StanceSlope that the launch functions take. Cases that must leave a launch alone are compared
 * exactly, with no tolerance.
 */
#include "ballflight/launch_adjust.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ballflight;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Metres per second in one mile per hour; multiply to get the model's unit.
constexpr double MPH = 0.44704;

// Baseline for the penalty tests: the penalties act at severity 1, and a boost would have no
// effect.
LaunchAdjust realistic() { return LaunchAdjust{1.0, 1.0, 1, 1, 1, 1, 1, true, false}; }
// Penalties are off and the boost acts on ball speed; driver_only keeps it from other clubs.
LaunchAdjust casual(double boost, bool driver_only = false) {
    return LaunchAdjust{boost, 1.0, 0, 0, 0, 0, 0, false, driver_only};
}

TEST(LaunchAdjust, LieMapping) {
    EXPECT_EQ(lie_class(Lie::Tee), LieClass::Tee);
    EXPECT_EQ(lie_class(Lie::Fairway), LieClass::Fairway);
    EXPECT_EQ(lie_class(Lie::Rough), LieClass::Rough);
    EXPECT_EQ(lie_class(Lie::Fringe), LieClass::Fringe);
    EXPECT_EQ(lie_class(Lie::Green), LieClass::Green);
    EXPECT_EQ(lie_class(Lie::Bunker), LieClass::Bunker);
    EXPECT_EQ(lie_class(Lie::Woods), LieClass::Woods);
    EXPECT_EQ(lie_class(Lie::Cartpath), LieClass::CartPath);
    EXPECT_EQ(lie_class(Lie::Other), LieClass::Other);
}

TEST(LaunchAdjust, CleanLiesAndCasualPlayKeepTheLaunch) {
    const Launch l{50, 15, 2, 5000, 10};
    // These four lies cost nothing, so the launch must come back bit for bit.
    for (const auto c : {LieClass::Tee, LieClass::Fairway, LieClass::CartPath, LieClass::Green}) {
        EXPECT_EQ(adjust_launch(l, c, StanceSlope{}, realistic(), false), l);
    }
    // Casual play: no lie or slope penalty whatever the lie.
    for (int c = 0; c <= 8; ++c) {
        // A slope is passed in both directions to show that it is ignored too.
        EXPECT_EQ(adjust_launch(l, static_cast<LieClass>(c), StanceSlope{10, 10, true}, casual(1.0), false), l);
    }
}

TEST(LaunchAdjust, CasualBoostAndCurvature) {
    const Launch l{50, 12, 0, 3000, 20};
    // Ball speed grows with the boost to the power 0.8: a boost of 1.5 multiplies it by about
    // 1.383, from 50 to about 69.2 m/s.
    EXPECT_NEAR(adjust_launch(l, LieClass::Tee, {}, casual(1.5), true).ball_speed, 50 * std::pow(1.5, 0.8), 1e-12);
    EXPECT_NEAR(std::pow(1.5, 0.8), 1.383, 0.001);
    // The last argument says whether the club is the driver; here it isn't, so a boost meant for
    // the driver leaves the speed at 50.
    EXPECT_EQ(adjust_launch(l, LieClass::Tee, {}, casual(1.5, true), false).ball_speed, 50);
    EXPECT_NEAR(adjust_launch(l, LieClass::Tee, {}, casual(1.5, false), false).ball_speed, 50 * std::pow(1.5, 0.8), 1e-12);
    // A boost of 3 is cut to 2, which gives about 87.1 m/s.
    EXPECT_NEAR(adjust_launch(l, LieClass::Tee, {}, casual(3), true).ball_speed, 50 * std::pow(2.0, 0.8), 1e-12);
    // A boost below 1 doesn't slow the ball, and NaN counts as no boost.
    EXPECT_EQ(adjust_launch(l, LieClass::Tee, {}, casual(0.5), true).ball_speed, 50);
    EXPECT_EQ(adjust_launch(l, LieClass::Tee, {}, casual(NaN), true).ball_speed, 50);
    // Realistic play gets no boost.
    EXPECT_EQ(adjust_launch(l, LieClass::Tee, {}, LaunchAdjust{2, 1, 1, 1, 1, 1, 1, true, false}, true).ball_speed, 50);

    LaunchAdjust straight = casual(1.0);
    straight.curvature = 0;
    const Launch s = adjust_launch(l, LieClass::Tee, {}, straight, false);
    // Curvature 0 removes the sideways part of the spin. What remains is 3000 × cos 20°, about
    // 2819, around a level axis.
    EXPECT_NEAR(s.total_spin, 3000 * std::cos(20 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(s.total_spin, 2819, 0.5);
    EXPECT_EQ(s.spin_axis, 0.0);
    straight.curvature = 1.5;
    // Values above 1 are cut to 1, so the curve is not exaggerated.
    EXPECT_EQ(adjust_launch(l, LieClass::Tee, {}, straight, false), l);
    straight.curvature = 0.5;
    const Launch half = adjust_launch(l, LieClass::Tee, {}, straight, false);
    // The axis must keep its side but tilt less.
    EXPECT_GT(half.spin_axis, 0.0);
    EXPECT_LT(half.spin_axis, 20.0);
    straight.curvature = 0;
    // With no spin there is no direction to derive an axis from; the result must be 0, not the old
    // tilt or NaN.
    EXPECT_EQ(adjust_launch(Launch{50, 12, 0, 0, 20}, LieClass::Tee, {}, straight, false).spin_axis, 0.0);
}

TEST(LaunchAdjust, LiePenalties) {
    // The last three fields are factors on ball speed, spin and launch angle; 1 means no loss.
    struct Case {
        LieClass lie;
        double vla;
        double mph;
        double speed, spin, angle;
    };
    // Rough eases with launch angle, from 0.95 of the speed at 8 degrees to 0.98 at 32, and a
    // bunker changes with ball speed between 40 and 90 mph. Rows outside those ranges, such as 5
    // degrees or 120 mph, must repeat the value at the nearest end.
    const Case cases[] = {
        {LieClass::Rough, 8, 100, 0.95, 0.86, 1.0},
        {LieClass::Rough, 5, 100, 0.95, 0.86, 1.0},
        {LieClass::Rough, 32, 100, 0.98, 0.86, 1.0},
        {LieClass::Rough, 40, 100, 0.98, 0.86, 1.0},
        {LieClass::Bunker, 20, 40, 0.9, 0.8, 1.0},
        {LieClass::Bunker, 20, 20, 0.9, 0.8, 1.0},
        {LieClass::Bunker, 20, 90, 0.92, 0.7, 0.94},
        {LieClass::Bunker, 20, 120, 0.92, 0.7, 0.94},
        {LieClass::Fringe, 8, 100, 0.99, 1 - 0.05 * 0.4, 1.0},
        {LieClass::Other, 40, 100, 1 - 0.15 * 0.6, 1 - 0.55 * 0.6, 1.0},
        {LieClass::Woods, 0, 100, 0.88, 1 - 0.4 * 0.4, 1.0},
    };
    for (const auto& c : cases) {
        const LaunchFactors f = lie_launch_factors(c.lie, c.vla, c.mph * MPH, realistic());
        // The streamed lie, angle and speed identify the failing row, since the rows share these
        // lines.
        EXPECT_NEAR(f.speed, c.speed, 1e-12) << int(c.lie) << " " << c.vla << " " << c.mph;
        EXPECT_NEAR(f.spin, c.spin, 1e-12) << int(c.lie) << " " << c.vla << " " << c.mph;
        EXPECT_NEAR(f.angle, c.angle, 1e-12) << int(c.lie) << " " << c.vla << " " << c.mph;
    }
    // Severity: NaN counts as 1, negative as 0, huge values are clamped.
    LaunchAdjust a = realistic();
    a.rough_severity = NaN;
    EXPECT_NEAR(lie_launch_factors(LieClass::Rough, 8, 45, a).speed, 0.95, 1e-12);
    a.rough_severity = -2;
    // Severity scales the loss, so at 0 the factor is exactly 1.
    EXPECT_EQ(lie_launch_factors(LieClass::Rough, 8, 45, a).speed, 1.0);
    a.rough_severity = 100;
    // A 5 % loss times 100 would make the speed negative; the factor stops at 0.05 instead.
    EXPECT_EQ(lie_launch_factors(LieClass::Rough, 8, 45, a).speed, 0.05);
    // Bunker with a non-finite speed counts as slow; a non-finite vla as 0.
    EXPECT_NEAR(lie_launch_factors(LieClass::Bunker, 20, NaN, realistic()).speed, 0.9, 1e-12);
    EXPECT_NEAR(lie_launch_factors(LieClass::Rough, NaN, 45, realistic()).spin, 0.86, 1e-12);

    const Launch l{45, 20, 1, 6000, 3};
    const Launch r = adjust_launch(l, LieClass::Bunker, StanceSlope{}, realistic(), false);
    // 45 m/s is about 100.7 mph, past the fast end of the bunker range, so the factor is 0.92 and
    // the speed 41.4 m/s. Start direction and spin axis stay as they were.
    EXPECT_NEAR(r.ball_speed, 45 * lie_launch_factors(LieClass::Bunker, 20, 45, realistic()).speed, 1e-12);
    EXPECT_EQ(r.hla, 1);
    EXPECT_EQ(r.spin_axis, 3);
}

TEST(LaunchAdjust, StanceSlope) {
    const Launch l{50, 15, 0, 5000, 0};
    // The slope's fields are along the aim, across it, and right-handedness. Here 30 degrees
    // uphill adds 15 to the launch angle and half to the spin, and costs 7.5 % of the speed.
    const Launch up = apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{30, 0, true}, realistic());
    EXPECT_NEAR(up.vla, 30, 1e-12);
    EXPECT_NEAR(up.total_spin, 7500, 1e-9);
    EXPECT_NEAR(up.ball_speed, 50 * 0.925, 1e-12);
    EXPECT_EQ(up.hla, 0);

    const Launch down = apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{-25, 0, true}, realistic());
    // 25 degrees downhill takes off the same 15 degrees and half of the spin that 30 uphill added,
    // so steepness stops counting at 25 degrees or sooner.
    EXPECT_NEAR(down.vla, 0, 1e-12);
    EXPECT_NEAR(down.total_spin, 2500, 1e-9);
    // The same drop of 15 degrees from a launch at 5 gives −10: the angle may go below zero.
    const Launch steep = apply_lie_and_slope(Launch{50, 5, 0, 5000, 0}, LieClass::Fairway, StanceSlope{-25, 0, true},
                                             realistic());
    EXPECT_EQ(steep.vla, -10);

    // Ball above the feet: starts left for a right-handed player, right for a left-handed one.
    const Launch above_r = apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{0, 10, true}, realistic());
    const Launch above_l = apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{0, 10, false}, realistic());
    EXPECT_LT(above_r.hla, 0);
    EXPECT_EQ(above_l.hla, -above_r.hla);
    // The formula uses 20 degrees here although the launch angle is 15. With a 10 degree side
    // slope the start line moves by about 3.07 degrees.
    const double theta = 20 * std::numbers::pi / 180;
    const double want = 0.85 * std::atan(std::tan(theta) * std::sin(10 * std::numbers::pi / 180)) * 180 / std::numbers::pi;
    EXPECT_NEAR(above_r.hla, -want, 1e-12);

    LaunchAdjust off = realistic();
    // Severity 0 switches the slope off, and NaN angles count as level ground; both must return
    // the launch untouched.
    off.slope_severity = 0;
    EXPECT_EQ(apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{10, 10, true}, off), l);
    EXPECT_EQ(apply_lie_and_slope(l, LieClass::Fairway, StanceSlope{NaN, NaN, true}, realistic()), l);
}

TEST(LaunchAdjust, SlopeAngles) {
    // Ground rising to the north at 10°, aiming north: uphill.
    const double t = std::tan(10 * std::numbers::pi / 180);
    // Ground with height t·y has the normal (0, −t, 1), which leans away from the rise.
    const Vec3 n{0, -t, 1};
    StanceSlope s = slope_angles(n, 0, 1, true);
    EXPECT_NEAR(s.along, 10, 1e-9);
    EXPECT_NEAR(s.across, 0, 1e-9);
    // Neither the normal's length nor the aim's matters. Facing south on the same ground is
    // downhill, hence −10.
    s = slope_angles(n * 3, 0, -5, true);
    EXPECT_NEAR(s.along, -10, 1e-9);
    // Aiming east on the same ground: the slope is across; hands flip its sign.
    const StanceSlope r = slope_angles(n, 1, 0, true);
    const StanceSlope l = slope_angles(n, 1, 0, false);
    EXPECT_NEAR(r.along, 0, 1e-9);
    EXPECT_NEAR(std::fabs(r.across), 10, 1e-9);
    EXPECT_EQ(l.across, -r.across);
    EXPECT_FALSE(l.right_handed);
    // The same ground gives the same start-line change for both hands.
    const Launch base{50, 15, 0, 5000, 0};
    // Changing hands flips the sign of across and also the way it turns the ball; the two flips
    // cancel.
    EXPECT_NEAR(apply_lie_and_slope(base, LieClass::Fairway, r, realistic()).hla,
                apply_lie_and_slope(base, LieClass::Fairway, l, realistic()).hla, 1e-12);
    // Degenerate normals: no slope.
    for (const Vec3 bad : {Vec3{1, 0, 0}, Vec3{0, 0, 0}, Vec3{NaN, 0, 1}, Vec3{1, 0, 0.0005}}) {
        // The whole default slope comes back, so right_handed is true even though false was passed
        // in.
        EXPECT_EQ(slope_angles(bad, 0, 1, false), (StanceSlope{0, 0, true}));
    }
    // Degenerate aim: north.
    EXPECT_NEAR(slope_angles(n, 0, 0, true).along, 10, 1e-9);
}

TEST(Firmness, Scaling) {
    // Levels above 4 are cut to 4.
    EXPECT_EQ(firmness_level(7), 4);
    EXPECT_EQ(firmness_level(2), 2);
    const SurfaceSample green{0.5, 0.4, 0.1, 0.9, SurfaceKind::Ground};
    // Level 1 is neutral and returns the surface unchanged.
    EXPECT_EQ(green_firmness_physics(green, 1), green);
    // Level 4 bounces more, keeps 0.8 of the friction and 0.88 of the spin retention, and leaves
    // rolling resistance alone.
    const SurfaceSample g4 = green_firmness_physics(green, 4);
    EXPECT_EQ(g4.restitution, 0.62);
    EXPECT_NEAR(g4.friction, 0.32, 1e-12);
    EXPECT_NEAR(g4.spin_retention, 0.9 * 0.88, 1e-12);
    EXPECT_EQ(g4.rolling_resistance, 0.1);
    const SurfaceSample bouncy{0.7, 0.4, 0.1, 1.0, SurfaceKind::Water};
    const SurfaceSample b0 = green_firmness_physics(bouncy, 0);
    EXPECT_EQ(b0.restitution, 0.7);
    EXPECT_EQ(b0.spin_retention, 1.0);  // clamped
    // Scaling must carry the surface kind through, or water would turn into ground.
    EXPECT_EQ(b0.kind, SurfaceKind::Water);

    const SurfaceSample f1 = fairway_firmness_physics(green, 1);
    EXPECT_EQ(f1.restitution, 0.5);
    EXPECT_EQ(f1.rolling_resistance, 0.1);
    const SurfaceSample f0 = fairway_firmness_physics(green, 0);
    // Below the neutral level 1 the fairway gets softer: restitution × 0.8, friction × 1.1 and
    // rolling resistance × 1.2.
    EXPECT_NEAR(f0.restitution, 0.4, 1e-12);
    EXPECT_NEAR(f0.friction, 0.44, 1e-12);
    EXPECT_NEAR(f0.rolling_resistance, 0.12, 1e-12);
    // Level 9 is beyond the top level; the firm fairway keeps three quarters of its rolling
    // resistance, 0.1 × 0.75.
    EXPECT_NEAR(fairway_firmness_physics(green, 9).rolling_resistance, 0.075, 1e-12);
}

}  // namespace
