#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "ballflight/vec3.hpp"

namespace ballflight {

// What the ball meets on the ground.
enum class SurfaceKind : std::uint8_t {
    Ground = 0,
    Water = 1,
    OutOfBounds = 2,  // any value other than 0 and 1 counts as out of bounds
};

// Ball physics of the ground at one point. The first four fields carry the
// course package's surface physics of the same names (its `calibrated` flag
// is not needed in flight).
struct SurfaceSample {
    double restitution = 0.0;
    double friction = 0.0;
    double rolling_resistance = 0.0;
    double spin_retention = 0.0;
    SurfaceKind kind = SurfaceKind::Ground;

    friend constexpr bool operator==(const SurfaceSample&, const SurfaceSample&) = default;
};

// The standard fairway of the default surface table: the ground of every
// flat-ground flight (raw carries, club tables).
inline constexpr SurfaceSample FAIRWAY_SAMPLE{0.35, 0.4, 0.12, 0.7, SurfaceKind::Ground};

enum class TreeKind : std::uint8_t {
    Trunk = 0,
    Canopy = 1,
    None = 2,
};

// The first tree crossed by a segment.
struct TreeHit {
    Vec3 point{};
    Vec3 normal{};  // out of the tree, may be zero
    TreeKind kind = TreeKind::None;
};

// The ground as the flight model sees it. Queries only read the terrain.
class TerrainQuery {
public:
    virtual ~TerrainQuery() = default;
    // Height at a course point; none where the terrain has no data.
    virtual std::optional<double> height_at(double x, double y) const = 0;
    // Upward surface normal, any length.
    virtual Vec3 normal_at(double x, double y) const = 0;
    virtual SurfaceSample surface_at(double x, double y) const = 0;
    virtual TreeHit tree_on_segment(Vec3 from, Vec3 to) const = 0;
};

// The cup: centre and radius in metres.
struct CupTarget {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radius = 0.054;
};

// Level ground of one surface over the square |x|, |y| <= half_extent.
struct FlatTerrain final : TerrainQuery {
    double height = 0.0;
    double half_extent = 5000.0;
    SurfaceSample surface = FAIRWAY_SAMPLE;

    FlatTerrain() = default;
    FlatTerrain(double height_, double half_extent_, SurfaceSample surface_)
        : height(height_), half_extent(half_extent_), surface(surface_) {}

    // Defined here so that callers that know the type inline them.
    std::optional<double> height_at(double x, double y) const override {
        if (std::fabs(x) <= half_extent && std::fabs(y) <= half_extent) return height;
        return std::nullopt;  // also for NaN coordinates
    }
    Vec3 normal_at(double, double) const override { return {0.0, 0.0, 1.0}; }
    SurfaceSample surface_at(double, double) const override { return surface; }
    TreeHit tree_on_segment(Vec3, Vec3) const override { return TreeHit{}; }
};

// The standard flat ground: height 0, half extent 5000 m, the given surface.
inline FlatTerrain standard_flat_ground(SurfaceSample surface = FAIRWAY_SAMPLE) {
    return FlatTerrain(0.0, 5000.0, surface);
}

// A normal made fit for the model: normalised, and (0, 0, 1) when it is
// degenerate, not finite, or points less than 0.001 upward.
inline Vec3 usable_normal(Vec3 n) {
    // Straight up already: dividing by its length, 1, would give the same bits.
    if (n.x == 0.0 && n.y == 0.0 && n.z == 1.0) return n;
    const double len = length(n);
    if (!(len > 1e-12)) return {0.0, 0.0, 1.0};
    const Vec3 u = n / len;
    if (!is_finite(u) || u.z <= 0.001) return {0.0, 0.0, 1.0};
    return u;
}

}  // namespace ballflight
