/*
 * Turns the caller's inputs into the state a simulation runs on, and supplies its random numbers.
 * Unusable air values and options are replaced here, so the stepping code can work with them
 * unchecked, and the seed becomes a generator state that each later draw advances in place.
 */
#include "ballflight/sim_state.hpp"

#include <algorithm>
#include <cmath>

namespace ballflight {
namespace {

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

std::uint64_t rng_seed_state(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    // The mixing below maps only zero to zero, and a xorshift state of zero would stay zero for
    // good, so that one input gets a fixed non-zero state.
    if (z == 0) return 0x2545F4914F6CDD1DULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double rng_next_unit(std::uint64_t& state) {
    std::uint64_t x = state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state = x;
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 -
    // 2^-53.
    const std::uint64_t out = (x * 0x2545F4914F6CDD1DULL) >> 11;
    return static_cast<double>(out) * 0x1.0p-53;
}

SimState sim_state_new(Vec3 start, double aim_x, double aim_y, const Environment& environment,
                       const TerrainQuery& terrain, const CupTarget* cup, const SimOptions& options,
                       bool starts_on_ground) {
    SimState s;
    s.trajectory.reserve(512);
    s.params = &AERO_PARAMS;
    s.terrain = &terrain;
    s.cup = cup;

    s.wind = is_finite(environment.wind) ? environment.wind : Vec3{};
    s.gravity = std::isfinite(environment.gravity) ? environment.gravity : STANDARD_GRAVITY;
    s.density = std::isfinite(environment.density) ? std::max(environment.density, 0.0) : STANDARD_DENSITY;
    s.time_step = positive_finite(options.time_step) ? std::min(options.time_step, 0.01) : 0.001;
    s.max_time = positive_finite(options.max_time) ? options.max_time : 40.0;
    s.sample_interval = positive_finite(options.sample_interval) ? options.sample_interval : 0.0;

    const auto [ax, ay] = aim_unit(aim_x, aim_y);
    s.forward = {ax, ay, 0.0};
    // Forward turned a quarter clockwise: north (0, 1) gives east (1, 0).
    s.right = {ay, -ax, 0.0};

    s.rng = rng_seed_state(options.seed);
    s.start = start;
    s.time = 0.0;
    // With an interval of 0 this stays at 0, which records every step.
    s.next_sample = s.sample_interval;
    s.apex_z = start.z;
    s.starts_on_ground = starts_on_ground;
    // Only the three cup tables' levels exist; anything else is the regulation cup.
    s.cup_level = options.cup_level <= 2 ? options.cup_level : 1;
    return s;
}

}  // namespace ballflight
