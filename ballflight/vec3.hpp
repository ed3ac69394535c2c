#pragma once

#include <cmath>

namespace ballflight {

// Three f64: a position, velocity, spin or direction in course coordinates
// (x east, y north, z up).
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
constexpr Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
constexpr Vec3 operator/(Vec3 a, double k) { return {a.x / k, a.y / k, a.z / k}; }

constexpr double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline double horizontal_length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline bool is_finite(Vec3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// a / |a|, or zero when |a| <= 1e-12.
inline Vec3 normalize_or_zero(Vec3 a) {
    const double len = length(a);
    return len <= 1e-12 ? Vec3{} : a / len;
}

// a without its component along the unit vector n, rescaled to the length a
// had before; zero when the projection is too short to give a direction.
inline Vec3 project_keep_length(Vec3 a, Vec3 n) {
    const double before = length(a);
    const Vec3 p = a - dot(a, n) * n;
    const double len = length(p);
    return len <= 1e-12 ? Vec3{} : p * (before / len);
}

// The horizontal aim (x east, y north) as a unit direction; due north when
// the aim is too short or not finite to give one.
struct AimUnit {
    double x = 0.0;
    double y = 1.0;
};
inline AimUnit aim_unit(double aim_x, double aim_y) {
    const double aim_len = std::sqrt(aim_x * aim_x + aim_y * aim_y);
    if (std::isfinite(aim_len) && aim_len > 1e-12) return {aim_x / aim_len, aim_y / aim_len};
    return {};
}

}  // namespace ballflight
