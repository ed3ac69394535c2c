/*
 * Turns a struck launch into the one that is flown, and adapts ground samples to a firmness level.
 * adjust_launch applies the casual boost and curvature first, then hands the result to
 * apply_lie_and_slope, which multiplies in the lie's factors before tilting the launch by the
 * stance from slope_angles. The order matters, because the lie factors depend on the launch angle
 * and on the already boosted speed. The firmness functions are independent of that path and scale
 * samples from one table. Nothing is stored between calls, and settings that are not finite fall
 * back to neutral values.
 */
#include "ballflight/launch_adjust.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ballflight {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;

struct FirmnessRow {
    double restitution;
    double friction;
    double spin_retention;
    double rolling_resistance;
};

// Indexed by firmness level, so the row count must match the cap in firmness_level. Row 1 is
// neutral.
constexpr std::array<FirmnessRow, 5> FIRMNESS = {{
    {0.8, 1.1, 1.03, 1.2},
    {1.0, 1.0, 1.0, 1.0},
    {1.15, 0.93, 0.96, 0.9},
    {1.3, 0.87, 0.92, 0.82},
    {1.45, 0.8, 0.88, 0.75},
}};

// Restitution is capped at 0.62 after scaling, so 0.5 at level 4 gives 0.62 and not 0.725. A
// sample already above 0.62 keeps its value, even on soft ground. Rolling resistance is left to
// the caller.
SurfaceSample scale_firm(SurfaceSample s, const FirmnessRow& f) {
    if (!(s.restitution > 0.62)) s.restitution = std::min(s.restitution * f.restitution, 0.62);
    s.friction *= f.friction;
    s.spin_retention = std::clamp(s.spin_retention * f.spin_retention, 0.0, 1.0);
    return s;
}

double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// A negative severity counts as 0, which switches the effect off; one that is not finite counts as
// 1.
double weight(double severity) { return std::isfinite(severity) ? std::max(severity, 0.0) : 1.0; }

}  // namespace

LieClass lie_class(Lie lie) {
    switch (lie) {
        case Lie::Tee: return LieClass::Tee;
        case Lie::Fairway: return LieClass::Fairway;
        case Lie::Rough: return LieClass::Rough;
        case Lie::Fringe: return LieClass::Fringe;
        case Lie::Green: return LieClass::Green;
        case Lie::Bunker: return LieClass::Bunker;
        case Lie::Woods: return LieClass::Woods;
        case Lie::Cartpath: return LieClass::CartPath;
        case Lie::Other: break;
    }
    return LieClass::Other;
}

// The cap comes before the narrowing, as a level of 256 would otherwise wrap to 0.
std::uint8_t firmness_level(std::uint64_t level) { return static_cast<std::uint8_t>(std::min<std::uint64_t>(level, 4)); }

// Rolling resistance stays as sampled here, unlike on the fairway.
SurfaceSample green_firmness_physics(const SurfaceSample& sample, std::uint8_t level) {
    const std::uint8_t l = firmness_level(level);
    if (l == 1) return sample;
    return scale_firm(sample, FIRMNESS[l]);
}

SurfaceSample fairway_firmness_physics(const SurfaceSample& sample, std::uint8_t level) {
    const std::uint8_t l = firmness_level(level);
    SurfaceSample s = l == 1 ? sample : scale_firm(sample, FIRMNESS[l]);
    s.rolling_resistance *= FIRMNESS[l].rolling_resistance;
    return s;
}

// Projects the unit normal on the aim and on its perpendicular. Ground rising 0.1 m per metre
// along the aim has a normal leaning back, which gives along = atan(0.1), about 5.7 degrees. A
// left-handed player stands on the other side of the ball, so across changes sign.
StanceSlope slope_angles(Vec3 normal, double aim_x, double aim_y, bool right_handed) {
    const double len = length(normal);
    // A zero, non-finite, near-vertical or downward-facing surface counts as level. The handedness
    // returned here has no effect in apply_lie_and_slope, which returns on zero tilts before
    // reading it.
    if (!std::isfinite(len) || len < 1e-12 || normal.z / len < 0.001) return StanceSlope{0.0, 0.0, true};
    const Vec3 n = normal / len;
    const auto [ax, ay] = aim_unit(aim_x, aim_y);
    const double along = std::atan(-(ax * n.x + ay * n.y) / n.z) * RAD_TO_DEG;
    double across = std::atan((ax * n.y - ay * n.x) / n.z) * RAD_TO_DEG;
    if (!right_handed) across = -across;
    return StanceSlope{along, across, right_handed};
}

// p, q and r are the shares of speed, spin and angle lost at severity 1. ka raises the spin loss
// as the launch angle goes from 8 to 18 degrees, while sb eases the losses in rough, woods and
// other lies from 12 to 32. In rough the spin loss is thus 0.14 at 8 degrees, about 0.30 at 18 and
// 0.14 again at 32.
LaunchFactors lie_launch_factors(LieClass lie_class, double vla, double ball_speed, const LaunchAdjust& adjust) {
    if (!std::isfinite(vla)) vla = 0.0;
    const double sa = smoothstep(std::clamp((vla - 8.0) / 10.0, 0.0, 1.0));
    const double ka = 0.4 + 0.6 * sa;
    const double sb = smoothstep(std::clamp((vla - 12.0) / 20.0, 0.0, 1.0));

    double p = 0.0;
    double q = 0.0;
    double r = 0.0;
    double severity = 0.0;
    switch (lie_class) {
        case LieClass::Fringe:
            p = 0.01;
            q = 0.05 * ka;
            severity = adjust.rough_severity;
            break;
        case LieClass::Rough: {
            const double m = 1.0 - 0.6 * sb;
            p = 0.05 * m;
            q = 0.35 * ka * m;
            severity = adjust.rough_severity;
            break;
        }
        case LieClass::Other: {
            const double m = 1.0 - 0.4 * sb;
            p = 0.15 * m;
            q = 0.55 * ka * m;
            severity = adjust.other_severity;
            break;
        }
        case LieClass::Bunker: {
            // Runs from 0 at 40 mph to 1 at 90 mph: faster bunker shots lose less speed but more
            // spin and angle. A speed that is not finite counts as slow.
            const double sp = std::isfinite(ball_speed)
                                  ? smoothstep(std::clamp((ball_speed / 0.44704 - 40.0) / 50.0, 0.0, 1.0))
                                  : 0.0;
            p = 0.1 + (0.08 - 0.1) * sp;
            q = 0.2 + (0.3 - 0.2) * sp;
            r = 0.0 + (0.06 - 0.0) * sp;
            severity = adjust.bunker_severity;
            break;
        }
        case LieClass::Woods: {
            const double m = 1.0 - 0.3 * sb;
            p = 0.12 * m;
            q = 0.4 * ka * m;
            severity = adjust.woods_severity;
            break;
        }
        default:  // tee, fairway, cart path, green and anything unknown
            return LaunchFactors{1.0, 1.0, 1.0};
    }
    const double s = weight(severity);
    // High severities can push a loss past 1, and the floor keeps the factor positive: a spin loss
    // of 0.14 at severity 10 gives 0.05, not -0.4.
    return LaunchFactors{std::clamp(1.0 - p * s, 0.05, 1.5), std::clamp(1.0 - q * s, 0.05, 1.5),
                         std::clamp(1.0 - r * s, 0.05, 1.5)};
}

Launch apply_lie_and_slope(const Launch& launch, LieClass lie_class, const StanceSlope& slope,
                           const LaunchAdjust& adjust) {
    const LaunchFactors f = lie_launch_factors(lie_class, launch.vla, launch.ball_speed, adjust);
    Launch out = launch;
    out.ball_speed *= f.speed;
    out.vla *= f.angle;
    out.total_spin *= f.spin;

    const double k = weight(adjust.slope_severity);
    // The tilt is limited to 25 degrees before the severity is applied, so a severity above 1 can
    // still exceed that.
    const double along = std::clamp(std::isfinite(slope.along) ? slope.along : 0.0, -25.0, 25.0) * k;
    const double across = std::clamp(std::isfinite(slope.across) ? slope.across : 0.0, -25.0, 25.0) * k;
    // A level stance returns here, so its launch angle is not clamped to -10 to 80 degrees.
    if (along == 0.0 && across == 0.0) return out;

    // Kept from before the slope change, so that the sideways shift below depends on the
    // lie-adjusted angle alone.
    const double vla = out.vla;
    out.vla = std::clamp(vla + 0.6 * along, -10.0, 80.0);
    out.total_spin *= std::max(1.0 + 0.02 * along, 0.3);
    out.ball_speed *= std::max(1.0 - 0.003 * std::fabs(along) - 0.002 * std::fabs(across), 0.5);

    const double theta = std::clamp(vla / 0.75, 5.0, 70.0) * DEG;
    // The shift grows with loft. A launch angle of 15 gives theta = 20 degrees, and with across =
    // 10 delta is about 3.1 degrees, to the left for a right-handed player.
    const double delta = 0.85 * std::atan(std::tan(theta) * std::sin(across * DEG)) * RAD_TO_DEG;
    out.hla = slope.right_handed ? out.hla - delta : out.hla + delta;
    return out;
}

Launch adjust_launch(const Launch& launch, LieClass lie_class, const StanceSlope& slope,
                     const LaunchAdjust& adjust, bool is_driver) {
    Launch out = launch;
    if (!adjust.realistic && (is_driver || !adjust.casual_driver_only)) {
        const double boost = std::isfinite(adjust.casual_boost) ? adjust.casual_boost : 1.0;
        // The exponent softens the boost: a setting of 2 multiplies the speed by about 1.74.
        out.ball_speed *= std::pow(std::clamp(boost, 1.0, 2.0), 0.8);
    }
    double c = std::isfinite(adjust.curvature) ? adjust.curvature : 1.0;
    c = std::clamp(c, 0.0, 1.0);
    // Splits the spin into back and side parts and shrinks only the side part, so total spin drops
    // too. With 3000 rpm, an axis of 20 degrees and c = 0.5, the result is about 2865 rpm at 10.3
    // degrees.
    if (c < 1.0 && std::isfinite(out.total_spin) && std::isfinite(out.spin_axis)) {
        const double back = out.total_spin * std::cos(out.spin_axis * DEG);
        const double side = out.total_spin * std::sin(out.spin_axis * DEG) * c;
        const double sum = back * back + side * side;
        out.total_spin = std::sqrt(sum);
        out.spin_axis = sum > 0.0 ? std::atan2(side, back) * RAD_TO_DEG : 0.0;
    }
    return apply_lie_and_slope(out, lie_class, slope, adjust);
}

}  // namespace ballflight
