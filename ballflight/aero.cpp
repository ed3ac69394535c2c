/*
 * Builds the air a shot flies through and computes the acceleration of a ball in it. Altitude,
 * temperature and humidity become a density, which the caller passes back in with gravity and wind
 * at each evaluation. The force model works on velocity relative to the air: speed gives a
 * Reynolds number and a spin ratio, these give drag and lift coefficients, and gravity is added
 * last. Nothing is kept between calls except one cached logarithm.
 */
#include "ballflight/aero.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ballflight {

Environment make_environment(double altitude, double temperature, double humidity) {
    const double t = temperature;
    const double saturation = 610.78 * std::exp(17.27 * t / (t + 237.3));
    double h = humidity;
    // Exactly 1.0 means saturated air, while 50 becomes 0.5 and 1.5 becomes 0.015.
    if (h > 1.0) h /= 100.0;
    h = std::clamp(h, 0.0, 1.0);
    double pv = h * saturation;
    const double base = std::max(1.0 - 2.25577e-5 * std::min(altitude, 40000.0), 0.001);
    const double p = 101325.0 * std::pow(base, 5.25588);
    // Without this cap, hot humid air at high altitude could make the dry share p - pv negative.
    pv = std::min(pv, p);  // a NaN pressure leaves pv
    const double tk = t + 273.15;
    Environment env;
    env.density = pv / (461.495 * tk) + (p - pv) / (287.058 * tk);
    env.wind = Vec3{};
    env.gravity = STANDARD_GRAVITY;
    return env;
}

Vec3 aero_acceleration(const AeroParams& params, double density, double gravity, Vec3 wind,
                       Vec3 velocity, Vec3 spin, double height_above_ground) {
    return aero_acceleration_spin(params, density, gravity, wind, velocity, spin, length(spin), height_above_ground);
}

Vec3 aero_acceleration_spin(const AeroParams& params, double density, double gravity, Vec3 wind,
                            Vec3 velocity, Vec3 spin, double spin_length, double height_above_ground) {
    // The wind profile's factor f is positive and finite for any height but
    // NaN and +inf, and then f·(+0) is +0 and v − (+0) is v to the bit: calm
    // air needs no logarithm.
    const bool calm = std::bit_cast<std::uint64_t>(wind.x) == 0 && std::bit_cast<std::uint64_t>(wind.y) == 0 &&
                      std::bit_cast<std::uint64_t>(wind.z) == 0;
    Vec3 u = velocity;
    if (!calm || !(height_above_ground <= std::numeric_limits<double>::max())) {
        // Dividing by this makes the factor 1 at 10 m. Heights under 0.5 m use 0.5 m, where it is
        // about 0.48, so the logarithm stays positive near the ground.
        static const double log_ref = std::log(10.0 / 0.03);
        const double f = std::log(std::max(height_above_ground, 0.5) / 0.03) / log_ref;
        u = velocity - f * wind;
    }
    const double s = length(u);
    const Vec3 g{0.0, 0.0, -gravity};
    // The divisions by s below need a speed that is not zero.
    if (s < 1e-9) return g;

    const double k = density * BALL_AREA * s * s / (2.0 * BALL_MASS);
    const double re = BALL_DIAMETER * s / AIR_KINEMATIC_VISCOSITY;

    const double delta = std::clamp(params.cd_re_slope * (params.re_ref - re) / 100000.0, -0.06, 0.1);
    const double c_h = params.cd_high + delta;
    const double x = std::max((re - params.re_mid) / params.re_width, -60.0);
    // Blends from cd_low at low Reynolds numbers to cd_high + delta at high ones. At re = 64000, w
    // is 0.5 and delta 0.046, so c_r is about 0.354. Limiting x to ±60 keeps the exponential
    // finite.
    const double w = x > 60.0 ? 1.0 / (1.0 + std::exp(60.0)) : 1.0 / (1.0 + std::exp(x));
    const double c_r = c_h + w * (params.cd_low - c_h);

    const double spin_ratio = BALL_RADIUS * spin_length / s;
    const double cd = c_r + params.cd_spin * std::min(spin_ratio, params.spin_ratio_drag_cap);

    // Vertex of the lift parabola, about 0.301 with AERO_PARAMS. Past it the parabola would fall,
    // so lift instead climbs from the peak of about 0.283 towards cl_max, with no jump at the
    // join.
    const double s_star = params.cl_slope / (2.0 * params.cl_curve);
    double cl;
    if (spin_ratio <= s_star) {
        cl = params.cl_slope * spin_ratio - params.cl_curve * spin_ratio * spin_ratio;
    } else {
        const double cl_peak = params.cl_slope * s_star - params.cl_curve * s_star * s_star;
        cl = cl_peak + (params.cl_max - cl_peak) * (1.0 - std::exp(-(spin_ratio - s_star) / params.cl_sat));
    }
    cl = std::max(cl, 0.0);

    const Vec3 sxu = cross(spin, u);
    const double sxu_len = length(sxu);
    // With no spin, or spin along the flight line, there is no lift direction and the division is
    // skipped.
    const Vec3 d = sxu_len <= 1e-12 ? Vec3{} : sxu / sxu_len;

    return (-cd * k / s) * u + (cl * k) * d + g;
}

}  // namespace ballflight
