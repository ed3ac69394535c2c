/*
 * Answers terrain queries for level ground of one surface, and turns a surface normal of arbitrary
 * length into an upward unit vector for the flight model.
 */
#include "ballflight/terrain.hpp"

#include <cmath>

namespace ballflight {

std::optional<double> FlatTerrain::height_at(double x, double y) const {
    if (std::fabs(x) <= half_extent && std::fabs(y) <= half_extent) return height;
    return std::nullopt;  // also for NaN coordinates
}

Vec3 FlatTerrain::normal_at(double, double) const { return {0.0, 0.0, 1.0}; }

SurfaceSample FlatTerrain::surface_at(double, double) const { return surface; }

TreeHit FlatTerrain::tree_on_segment(Vec3, Vec3) const { return TreeHit{}; }

Vec3 usable_normal(Vec3 n) {
    const double len = length(n);
    // Written as a negated test so that a NaN length also falls back to straight up.
    if (!(len > 1e-12)) return {0.0, 0.0, 1.0};
    const Vec3 u = n / len;
    if (!is_finite(u) || u.z <= 0.001) return {0.0, 0.0, 1.0};
    return u;
}

}  // namespace ballflight
