#pragma once

#include <cstdint>

#include "ballflight/aero.hpp"
#include "ballflight/terrain.hpp"
#include "ballflight/vec3.hpp"
#include "ballflight/vocabulary.hpp"

namespace ballflight {

// The class of the ball's lie for the launch adjustment.
enum class LieClass : std::uint8_t {
    Tee = 0,
    Fairway = 1,
    Fringe = 2,
    Rough = 3,
    Other = 4,
    Bunker = 5,
    Woods = 6,
    CartPath = 7,
    Green = 8,
};

LieClass lie_class(Lie lie);

// The player's settings that shape a launch.
struct LaunchAdjust {
    double casual_boost = 1.0;  // speed boost in casual play, 1 to 2
    double curvature = 1.0;     // share of the side spin kept, 0 to 1
    double rough_severity = 1.0;  // also the fringe's
    double other_severity = 1.0;
    double bunker_severity = 1.0;
    double woods_severity = 1.0;
    double slope_severity = 1.0;
    bool realistic = true;
    bool casual_driver_only = false;
};

// Slope of the stance, degrees.
struct StanceSlope {
    double along = 0.0;   // positive uphill toward the target
    double across = 0.0;  // positive with the ball above the player's feet
    bool right_handed = true;

    friend constexpr bool operator==(const StanceSlope&, const StanceSlope&) = default;
};

// Multipliers of a launch, each in [0.05, 1.5].
struct LaunchFactors {
    double speed = 1.0;
    double spin = 1.0;
    double angle = 1.0;
};

// Firmness levels: 0 soft, 1 medium, 2 firm, 3 very firm, 4 links.
std::uint8_t firmness_level(std::uint64_t level);
SurfaceSample fairway_firmness_physics(const SurfaceSample& sample, std::uint8_t level);
SurfaceSample green_firmness_physics(const SurfaceSample& sample, std::uint8_t level);

// The stance slope under the ball from the ground normal (any length) and the
// horizontal aim (any length).
StanceSlope slope_angles(Vec3 normal, double aim_x, double aim_y, bool right_handed);

LaunchFactors lie_launch_factors(LieClass lie_class, double vla, double ball_speed, const LaunchAdjust& adjust);

Launch apply_lie_and_slope(const Launch& launch, LieClass lie_class, const StanceSlope& slope,
                           const LaunchAdjust& adjust);

// The launch that is flown: casual boost and curvature, then lie and slope.
Launch adjust_launch(const Launch& launch, LieClass lie_class, const StanceSlope& slope,
                     const LaunchAdjust& adjust, bool is_driver);

}  // namespace ballflight
