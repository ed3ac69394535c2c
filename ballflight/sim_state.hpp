#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/terrain.hpp"
#include "ballflight/vec3.hpp"

namespace ballflight {

// One recorded point of a trajectory.
struct TrajectoryPoint {
    double time = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint8_t phase = 0;  // 0 first flight, 1 later flight, 2 rolling

    friend constexpr bool operator==(const TrajectoryPoint&, const TrajectoryPoint&) = default;
};

struct FirstLanding {
    Vec3 position{};
    double time = 0.0;
    double descent_deg = 0.0;
};

// xorshift64* seeded through the SplitMix64 finaliser.
std::uint64_t rng_seed_state(std::uint64_t seed);
// One draw: advances the state, answers a uniform number in [0, 1).
double rng_next_unit(std::uint64_t& state);

// The state of one simulation; see sim_state_new.
struct SimState {
    std::optional<FirstLanding> first_landing;
    std::vector<TrajectoryPoint> trajectory;
    const AeroParams* params = &AERO_PARAMS;
    const TerrainQuery* terrain = nullptr;
    const CupTarget* cup = nullptr;
    double density = STANDARD_DENSITY;
    double gravity = STANDARD_GRAVITY;
    Vec3 wind{};
    double time_step = 0.001;
    double max_time = 40.0;
    double sample_interval = 0.0;
    std::uint64_t rng = 0;
    Vec3 start{};
    Vec3 forward{0.0, 1.0, 0.0};
    Vec3 right{1.0, 0.0, 0.0};
    double time = 0.0;
    double next_sample = 0.0;
    double apex_z = 0.0;
    Vec3 last_flight_velocity{};
    double canopy_cooldown_until = 0.0;
    double trunk_cooldown_until = 0.0;
    std::uint32_t contact_count = 0;
    bool starts_on_ground = false;
    std::uint8_t cup_level = 1;
};

// Builds the state of one run, sanitising the air and the options: invalid
// values take their defaults, a degenerate aim becomes north. The terrain and
// the cup are borrowed for the run and must outlive the state.
SimState sim_state_new(Vec3 start, double aim_x, double aim_y, const Environment& environment,
                       const TerrainQuery& terrain, const CupTarget* cup, const SimOptions& options,
                       bool starts_on_ground);

}  // namespace ballflight
