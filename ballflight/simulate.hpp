#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/sim_state.hpp"
#include "ballflight/terrain.hpp"
#include "ballflight/vec3.hpp"

namespace ballflight {

// How a simulation ended.
enum class SimEnd : std::uint64_t {
    Rest = 0,
    Holed = 1,
    Water = 2,
    OutOfBounds = 3,
    Invalid = 4,  // no terrain under the ball, non-finite state, time out in the air
};

// The outcome of one simulation.
struct SimResult {
    std::optional<Vec3> first_landing;  // absent for putts and flights that never landed
    SimEnd end = SimEnd::Rest;
    Vec3 end_point{};  // water entry / out-of-bounds point
    std::vector<TrajectoryPoint> trajectory;
    Vec3 final_position{};
    double carry = 0.0;        // m
    double total = 0.0;        // m
    double offline = 0.0;      // m, positive right of the aim
    double apex = 0.0;         // m above the start
    double flight_time = 0.0;  // s
    double descent_deg = 0.0;  // degrees
};

// Steps of the phase loop.
struct FlightPhase {
    Vec3 position;
    Vec3 velocity;
    Vec3 spin;
};
struct RollPhase {
    Vec3 position;
    Vec3 velocity;
};
struct DonePhase {
    std::uint8_t point_phase;  // phase of the final trajectory point
    Vec3 final_position;
    SimEnd end;
    Vec3 end_point;
};
using Phase = std::variant<FlightPhase, RollPhase, DonePhase>;

// A full shot from `start` (x and y; z is lifted onto the ground when below
// it) along the horizontal aim (any length). Deterministic; never fails.
SimResult simulate_shot(Vec3 start, Vec3 aim, const Launch& launch, const Environment& environment,
                        const TerrainQuery& terrain, const std::optional<CupTarget>& cup,
                        const SimOptions& options);

// A ball starting on the ground (a putt) at `speed` m/s along the aim.
SimResult simulate_roll(Vec3 start, Vec3 aim, double speed, const Environment& environment,
                        const TerrainQuery& terrain, const std::optional<CupTarget>& cup,
                        const SimOptions& options);

// A non-finite value gives 0, a NaN limit the value, a limit <= 0 gives 0,
// otherwise the value clamped to [−limit, limit].
double clamp_symmetric(double value, double limit);

// The phase loop and its pieces, exposed for the entry points and tests.
SimResult integrate(SimState& state, Phase phase);
Phase ground_contact(SimState& state, Vec3 position, Vec3 velocity, Vec3 spin);
SimResult finish_result(SimState& state, std::uint8_t point_phase, Vec3 final_position, SimEnd end,
                        Vec3 end_point);

}  // namespace ballflight
