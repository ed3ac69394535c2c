#pragma once

#include <array>
#include <cstdint>

#include "ballflight/vec3.hpp"

namespace ballflight {

// Ball constants.
inline constexpr double BALL_RADIUS = 0.021335;                   // m
inline constexpr double BALL_DIAMETER = 0.04267;                  // m
inline constexpr double BALL_AREA = 0.0014299971341046563;        // m², π·r²
inline constexpr double BALL_MASS = 0.04593;                      // kg
inline constexpr double AIR_KINEMATIC_VISCOSITY = 1.5e-5;         // m²/s
inline constexpr double STANDARD_GRAVITY = 9.80665;               // m/s²
inline constexpr double STANDARD_DENSITY = 1.225;                 // kg/m³

// The air of one simulation.
struct Environment {
    double density = STANDARD_DENSITY;  // kg/m³
    Vec3 wind{};                        // m/s, air velocity 10 m above the ground
    double gravity = STANDARD_GRAVITY;  // m/s², acts along −z
};

// The launch of a full shot.
struct Launch {
    double ball_speed = 0.0;  // m/s
    double vla = 0.0;         // degrees above the horizontal
    double hla = 0.0;         // degrees, positive to the right of the aim
    double total_spin = 0.0;  // rpm
    double spin_axis = 0.0;   // degrees, 0 pure backspin, positive curves right

    friend constexpr bool operator==(const Launch&, const Launch&) = default;
};

// Options of one simulation run.
struct SimOptions {
    double time_step = 0.001;      // s
    double max_time = 40.0;        // s of simulated time
    double sample_interval = 0.02; // s between trajectory samples
    std::uint64_t seed = 0;        // random generator seed (tree deflections)
    std::uint8_t cup_level = 1;    // 0 forgiving, 1 regulation, 2 strict
};

// The model's constants. One static instance, AERO_PARAMS.
struct AeroParams {
    double cd_high;
    double cd_low;
    double re_mid;
    double re_width;
    double cd_re_slope;
    double re_ref;
    double cd_spin;
    double spin_ratio_drag_cap;
    double cl_slope;
    double cl_curve;
    double cl_max;
    double cl_sat;
    double spin_decay_time;
    double restitution_speed;
    double pitch_max;
    double pitch_speed;
    double pitch_speed_exp;
    double pitch_angle_exp;
    double pitch_angle_min;
    double pitch_cap;
    double firmness_ref;
    double firmness_scale;
    double friction_scale;
    double bounce_roll_loss;
    double min_bounce_speed;
    double rest_speed;
    double rest_slope_ratio;
    double cup_capture_speed;
    double landing_capture_max_speed;
    std::array<double, 3> capture_speed_factor;  // by cup level
    std::array<double, 3> cup_radius_factor;     // by cup level
};

inline constexpr AeroParams AERO_PARAMS{
    .cd_high = 0.212,
    .cd_low = 0.45,
    .re_mid = 64000.0,
    .re_width = 6000.0,
    .cd_re_slope = 0.054,
    .re_ref = 150000.0,
    .cd_spin = 0.171,
    .spin_ratio_drag_cap = 0.6,
    .cl_slope = 1.875,
    .cl_curve = 3.11,
    .cl_max = 0.33,
    .cl_sat = 0.3,
    .spin_decay_time = 25.0,
    .restitution_speed = 16.0,
    .pitch_max = 23.2,
    .pitch_speed = 4.3,
    .pitch_speed_exp = 2.54,
    .pitch_angle_exp = -1.52,
    .pitch_angle_min = 12.5,
    .pitch_cap = 21.3,
    .firmness_ref = 0.6,
    .firmness_scale = 0.3,
    .friction_scale = 1.56,
    .bounce_roll_loss = 0.188,
    .min_bounce_speed = 0.45,
    .rest_speed = 0.05,
    .rest_slope_ratio = 1.3,
    .cup_capture_speed = 1.63,
    .landing_capture_max_speed = 10.0,
    .capture_speed_factor = {1.35, 1.0, 0.85},
    .cup_radius_factor = {1.25, 1.0, 0.9},
};

// Air for an altitude (m), a temperature (°C) and a relative humidity (a
// fraction; above 1 it is read as a percentage). No wind, standard gravity.
Environment make_environment(double altitude, double temperature, double humidity);

// Acceleration of a ball in the air: drag, lift and gravity. The wind is the
// 10 m wind, scaled to the height above ground by a logarithmic profile.
Vec3 aero_acceleration(const AeroParams& params, double density, double gravity, Vec3 wind,
                       Vec3 velocity, Vec3 spin, double height_above_ground);

// The same with the spin's length, length(spin), worked out by the caller
// (once per step, as the spin holds through one); the same bits.
Vec3 aero_acceleration_spin(const AeroParams& params, double density, double gravity, Vec3 wind,
                            Vec3 velocity, Vec3 spin, double spin_length, double height_above_ground);

}  // namespace ballflight
