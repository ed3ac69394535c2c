#include "ballflight/putt_line.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ballflight/simulate.hpp"

namespace ballflight {
namespace {

// The roll as the game plays it, without the cup: 1 ms steps, points every
// 10 ms for finding where the ball crosses the hole's distance.
constexpr SimOptions read_options{0.001, 40.0, 0.01, 0, 1};

struct LineFrame {
    Vec3 origin;
    Vec3 along;  // unit, start to hole, horizontal
    double distance = 0.0;

    double ahead(double x, double y) const { return (x - origin.x) * along.x + (y - origin.y) * along.y; }
    // Positive to the left of the line (counter-clockwise).
    double left(double x, double y) const { return along.x * (y - origin.y) - along.y * (x - origin.x); }
};

Vec3 turned(Vec3 v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.y * c + v.x * s, 0.0};
}

SimResult roll(const LineFrame& f, Vec3 aim, double speed, const Environment& env, const TerrainQuery& terrain) {
    return simulate_roll(f.origin, aim, speed, env, terrain, std::nullopt, read_options);
}

// Past the hole along the line: a roll that ends other than at rest (water,
// out of bounds, off the map) has run too far.
double past_hole(const LineFrame& f, const SimResult& r) {
    if (r.end != SimEnd::Rest) return 1e9;
    return f.ahead(r.final_position.x, r.final_position.y) - f.distance;
}

// The pace, bracketed around `hint` when there is one (the pace of a nearby
// line), else by doubling from 0.6 m/s, then narrowed by false position
// (Illinois) on how far past the hole the ball stops, halving instead when a
// roll ran off (water, out of bounds). Stops within 2 mm of the aimed stop.
double speed_along(const LineFrame& f, Vec3 aim, const Environment& env, const TerrainQuery& terrain,
                   double hint = 0.0) {
    auto miss = [&](double v) { return past_hole(f, roll(f, aim, v, env, terrain)) - PUTT_PAST_HOLE; };
    double low = 0.1;
    double high = 0.6;
    double g_low = miss(low);
    if (g_low >= 0.0) return low;
    double g_high;
    if (hint > 0.0 && std::isfinite(hint)) {
        high = std::min(15.0, hint * 1.1);
        g_high = miss(high);
        const double below = std::max(0.1, hint * 0.9);
        if (g_high >= 0.0 && below < high) {
            const double g_below = miss(below);
            if (g_below < 0.0) {
                low = below;
                g_low = g_below;
            } else {
                high = below;
                g_high = g_below;
            }
        }
    } else {
        g_high = miss(high);
    }
    while (g_high < 0.0 && high < 15.0) {
        low = high;
        g_low = g_high;
        high = std::min(high * 2.0, 15.0);
        g_high = miss(high);
    }
    if (g_high < 0.0) return high;
    int side = 0;
    for (int i = 0; i < 40 && high - low > 1e-5 * high; ++i) {
        const bool ran_off = g_high > 1e6;
        double mid = ran_off ? (low + high) / 2.0 : (low * g_high - high * g_low) / (g_high - g_low);
        if (!(mid > low && mid < high)) mid = (low + high) / 2.0;
        const double g = miss(mid);
        if (std::fabs(g) < 0.002) return mid;
        if (g < 0.0) {
            low = mid;
            g_low = g;
            if (side == -1) g_high /= 2.0;
            side = -1;
        } else {
            high = mid;
            g_high = g;
            if (side == 1) g_low /= 2.0;
            side = 1;
        }
    }
    return (low + high) / 2.0;
}

// Where the ball crosses the hole's distance along the line: its offset to
// the left of the hole; the rest point's when it stops short.
double miss_at_hole(const LineFrame& f, const SimResult& r) {
    const auto& pts = r.trajectory;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const double a0 = f.ahead(pts[i - 1].x, pts[i - 1].y) - f.distance;
        const double a1 = f.ahead(pts[i].x, pts[i].y) - f.distance;
        if (a0 < 0.0 && a1 >= 0.0) {
            const double t = a0 / (a0 - a1);
            const double x = pts[i - 1].x + t * (pts[i].x - pts[i - 1].x);
            const double y = pts[i - 1].y + t * (pts[i].y - pts[i - 1].y);
            return f.left(x, y);
        }
    }
    return f.left(r.final_position.x, r.final_position.y);
}

}  // namespace

double solve_putt_speed_along(Vec3 start, Vec3 aim, const CupTarget& hole, const Environment& environment,
                              const TerrainQuery& terrain) {
    const double dx = hole.x - start.x;
    const double dy = hole.y - start.y;
    const double d = std::hypot(dx, dy);
    const Vec3 along = d > 1e-9 ? Vec3{dx / d, dy / d, 0.0} : normalize_or_zero(Vec3{aim.x, aim.y, 0.0});
    return speed_along(LineFrame{start, along, d}, aim, environment, terrain);
}

PuttLine solve_putt_line(Vec3 start, const CupTarget& hole, const Environment& environment,
                         const TerrainQuery& terrain) {
    const double dx = hole.x - start.x;
    const double dy = hole.y - start.y;
    const double d = std::hypot(dx, dy);
    if (!(d > 1e-9) || !std::isfinite(d)) {
        const FlatTerrain flat;
        return {speed_along(LineFrame{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0}, {0.0, 1.0, 0.0}, environment, flat),
                {0.0, 1.0, 0.0}};
    }
    const LineFrame f{start, {dx / d, dy / d, 0.0}, d};
    double angle = 0.0;
    PuttLine best{0.0, f.along};
    double best_miss = 1e9;
    for (int k = 0; k < 6; ++k) {
        const Vec3 aim = turned(f.along, angle);
        const double speed = speed_along(f, aim, environment, terrain, best.speed);
        const double miss = miss_at_hole(f, roll(f, aim, speed, environment, terrain));
        if (std::fabs(miss) < best_miss) {
            best = {speed, aim};
            best_miss = std::fabs(miss);
        }
        if (best_miss < 0.01) break;
        // A ball that finishes left of the hole wants a line turned right.
        angle -= std::atan2(miss, d);
    }
    return best;
}

}  // namespace ballflight
