/*
 * Steps a ball through flight, ground contacts and rolling until it ends at rest, in the cup, in a
 * hazard or as an invalid run. The two entry points build a state and a first phase, and a loop
 * then hands each phase to the flight or roll stepper, which runs until something changes and
 * answers the next phase. Contacts sit between the two and choose bounce, roll or end. The clock,
 * trajectory, random state and tree cooldowns live in the shared SimState, so they carry over from
 * phase to phase. Finishing moves the trajectory out, so a state serves one run.
 */
#include "ballflight/simulate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ballflight {
namespace {

constexpr double R = BALL_RADIUS;
constexpr double DEG = std::numbers::pi / 180.0;
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;
// 5 / (2 R²): spin change per unit of tangential impulse moment.
constexpr double SPIN_IMPULSE = 5492.305856187596;

// Keeps the recorded times increasing: a point no more than 1e-9 s after the last one overwrites
// its position and phase but leaves its time. A contact at the moment of a sample therefore yields
// one point, not two.
void push_point(SimState& s, double t, Vec3 p, std::uint8_t phase) {
    if (!s.trajectory.empty() && s.trajectory.back().time + 1e-9 >= t) {
        auto& last = s.trajectory.back();
        last.x = p.x;
        last.y = p.y;
        last.z = p.z;
        last.phase = phase;
        return;
    }
    s.trajectory.push_back({t, p.x, p.y, p.z, phase});
}

void periodic_sample(SimState& s, Vec3 p, std::uint8_t phase) {
    if (s.time + 1e-9 >= s.next_sample) {
        push_point(s, s.time, p, phase);
        // Steps along the sampling grid rather than from the current time, so late samples don't
        // drift: with an interval of 0.01 and a time of 0.0234 the next sample is due at 0.03. An
        // interval of 0 must skip the loop, which would otherwise not end.
        if (s.sample_interval > 0.0) {
            while (!(s.next_sample > s.time + 1e-9)) s.next_sample += s.sample_interval;
        }
    }
}

void update_apex(SimState& s, double z) {
    if (z > s.apex_z) s.apex_z = z;  // a NaN z leaves it
}

std::uint8_t flight_point_phase(const SimState& s) {
    return (s.starts_on_ground || s.contact_count > 0) ? 1 : 0;
}

// The ground is queried through its own type where that is known (level
// ground), so the calls inline; any other terrain goes through TerrainQuery.
template <class Terrain>
Vec3 normal_at(const Terrain& terrain, double x, double y) {
    return usable_normal(terrain.normal_at(x, y));
}

DonePhase done(std::uint8_t point_phase, Vec3 position, SimEnd end) {
    return DonePhase{point_phase, position, end, position};
}

SimEnd end_of_kind(SurfaceKind kind) {
    return kind == SurfaceKind::Water ? SimEnd::Water : SimEnd::OutOfBounds;
}

double horizontal_distance(Vec3 a, Vec3 b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A ball starting to roll from a contact: the tangential velocity with the
// contact point's slip partly turned into rolling.
RollPhase roll_from_contact(Vec3 position, Vec3 v, Vec3 spin, Vec3 n) {
    // Friction that stops a solid sphere's slip changes its velocity by 2/7 of that slip. A ball
    // without spin arriving at 7 m/s along the ground slips at 7 m/s and rolls off at 5 m/s. The
    // spin is dropped afterwards, since a RollPhase doesn't carry it.
    const Vec3 vt = v - dot(v, n) * n;
    const Vec3 c = vt + cross(spin, -R * n);
    const Vec3 ct = c - dot(c, n) * n;
    return RollPhase{position, vt - (2.0 / 7.0) * ct};
}

// Declared ahead because the flight and roll steppers both end in contacts, while its definition
// follows further down.
template <class Terrain>
Phase contact_phase(SimState& s, const Terrain& terrain, Vec3 position, Vec3 v, Vec3 spin);

// Advances the flight by fixed fourth-order Runge-Kutta steps. After each step trees are tested
// first, then the ground; a ground hit ends the phase with whatever contact_phase answers.
template <class Terrain>
Phase flight_phase(SimState& s, const Terrain& terrain, FlightPhase f) {
    const AeroParams& P = *s.params;
    Vec3 pos = f.position;
    Vec3 vel = f.velocity;
    Vec3 spin = f.spin;
    s.last_flight_velocity = vel;
    const double dt = s.time_step;
    const double q = std::exp(-dt / P.spin_decay_time);

    double spin_length = 0.0;  // length(spin), for the spin of the current step
    // Captures spin and spin_length by reference, so spin_length has to be refreshed at the start
    // of each step, before the first call.
    auto accel = [&](Vec3 v, double h) {
        return aero_acceleration_spin(P, s.density, s.gravity, s.wind, v, spin, spin_length, h);
    };
    // The height under `pos` when the previous step already asked for it.
    std::optional<double> ground_here;
    bool ground_known = false;

    while (s.time < s.max_time) {
        // A clear step has already asked for the height at its end, which is this step's start.
        // Tree hits move the ball elsewhere, so they leave the flag unset and the height is asked
        // again.
        const auto g0 = ground_known ? ground_here : terrain.height_at(pos.x, pos.y);
        ground_known = false;
        if (!g0) return done(flight_point_phase(s), pos, SimEnd::Invalid);
        const double ground = *g0;
        spin_length = length(spin);

        // Spin and the ground height under the step's start are held fixed over the four stages;
        // spin decays once, after the step.
        const Vec3 a1 = accel(vel, pos.z - ground);
        const Vec3 v2 = vel + (dt / 2.0) * a1;
        const Vec3 a2 = accel(v2, pos.z + dt / 2.0 * vel.z - ground);
        const Vec3 v3 = vel + (dt / 2.0) * a2;
        const Vec3 a3 = accel(v3, pos.z + dt / 2.0 * v2.z - ground);
        const Vec3 v4 = vel + dt * a3;
        const Vec3 a4 = accel(v4, pos.z + dt * v3.z - ground);
        Vec3 new_pos = pos + (dt / 6.0) * (vel + 2.0 * v2 + 2.0 * v3 + v4);
        Vec3 new_vel = vel + (dt / 6.0) * (a1 + 2.0 * a2 + 2.0 * a3 + a4);

        // Ends at the last finite position, so no broken number reaches the trajectory.
        if (!is_finite(new_pos) || !is_finite(new_vel)) {
            return done(flight_point_phase(s), pos, SimEnd::Invalid);
        }
        spin = spin * q;

        // Trees.
        const TreeHit hit = terrain.tree_on_segment(pos, new_pos);
        if (hit.kind != TreeKind::None && is_finite(hit.point)) {
            const Vec3 seg = new_pos - pos;
            const double seg2 = dot(seg, seg);
            const double seg_len = std::sqrt(seg2);
            // The hit's share of the step, found by projecting the hit point onto the path. A step
            // with almost no length counts as used up in full, which avoids dividing by zero.
            const double frac = seg_len <= 1e-12 ? 1.0 : std::clamp(dot(hit.point - pos, seg) / seg2, 0.0, 1.0);
            const double t_hit = s.time + dt * frac;
            // Stays false for a hit inside its cooldown; the step then goes on to the ground test
            // as if there were no tree.
            bool counted = false;
            if (hit.kind == TreeKind::Canopy) {
                if (t_hit >= s.canopy_cooldown_until) {
                    // A counted canopy hit takes exactly three draws, in this order. Adding,
                    // dropping or swapping one changes the result for a given seed. They set the
                    // speed kept (0.25 to 0.6), the direction of the deflection and its angle (up
                    // to 35 degrees).
                    const double u0 = rng_next_unit(s.rng);
                    const double u1 = rng_next_unit(s.rng);
                    const double u2 = rng_next_unit(s.rng);
                    const double factor = 0.25 + 0.35 * u0;
                    const double phi = 2.0 * std::numbers::pi * u1;
                    const double theta = 35.0 * DEG * u2;
                    const double speed = length(new_vel);
                    const Vec3 vh = speed <= 1e-9 ? Vec3{0.0, 0.0, 1.0} : new_vel / speed;
                    // Picks an axis well away from the travel direction, so the cross product
                    // below can't vanish.
                    const Vec3 helper = std::fabs(vh.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
                    const Vec3 p = normalize_or_zero(cross(vh, helper));
                    const Vec3 q2 = normalize_or_zero(cross(vh, p));
                    // A unit axis perpendicular to the travel; the rotation that follows turns the
                    // velocity about it by theta without changing its length.
                    const Vec3 k = p * std::cos(phi) + q2 * std::sin(phi);
                    const Vec3 turned = vh * std::cos(theta) + cross(k, vh) * std::sin(theta) +
                                        k * (dot(k, vh) * (1.0 - std::cos(theta)));
                    new_vel = turned * (speed * factor);
                    new_pos = hit.point;
                    spin = spin * factor;
                    // Without this pause a ball crossing a canopy would be slowed and deflected
                    // again on step after step.
                    s.canopy_cooldown_until = t_hit + 0.25;
                    counted = true;
                }
            } else if (t_hit >= s.trunk_cooldown_until) {  // any other kind is a trunk
                Vec3 n = normalize_or_zero(hit.normal);
                // Without a usable normal the trunk is taken to face straight back along the
                // ball's path.
                if (length(n) <= 0.5) n = seg_len <= 1e-12 ? Vec3{} : -seg / seg_len;
                const double vn = dot(new_vel, n);
                // Cancels the speed into the trunk and returns half of it: 10 m/s inward becomes 5
                // m/s outward. A ball already moving away keeps its velocity.
                if (vn < 0.0) new_vel = new_vel - (1.5 * vn) * n;
                s.trunk_cooldown_until = t_hit + 0.05;
                new_pos = hit.point + 0.01 * n;
                spin = spin * 0.5;
                counted = true;
            }
            if (counted) {
                // Only the part of the step up to the hit is spent. That may be no time at all, in
                // which case the cooldown, set later than the hit, keeps the same tree from
                // counting again at once.
                s.time += dt * frac;
                pos = new_pos;
                vel = new_vel;
                update_apex(s, pos.z);
                s.last_flight_velocity = vel;
                periodic_sample(s, pos, flight_point_phase(s));
                continue;
            }
        }

        // Ground.
        const auto g1 = terrain.height_at(new_pos.x, new_pos.y);
        if (!g1) return done(flight_point_phase(s), pos, SimEnd::Invalid);
        if (new_pos.z >= *g1) {
            s.time += dt;
            pos = new_pos;
            ground_here = g1;
            ground_known = true;
            vel = new_vel;
            update_apex(s, pos.z);
            s.last_flight_velocity = vel;
            periodic_sample(s, pos, flight_point_phase(s));
            continue;
        }

        // The step went below ground: find where it met it.
        double frac;
        // A bounce starts exactly on the ground, so a step that sinks straight away is a contact
        // at its own start. It takes no time; the contact limit and the stall counter bound such
        // repeats.
        if (pos.z <= ground) {  // the ground under the step's start, asked above
            frac = 0.0;
        } else {
            double lo = 0.0;
            double hi = 1.0;
            // Halves the step 40 times around the crossing. hi stays at a share where the ball is
            // at or below ground, lo where it is above or where no height is known, so the answer
            // is on the ground side.
            for (int i = 0; i < 40; ++i) {
                const double m = (lo + hi) / 2.0;
                const Vec3 p = pos + m * (new_pos - pos);
                const auto h = terrain.height_at(p.x, p.y);
                if (h && p.z <= *h) {
                    hi = m;
                } else {
                    lo = m;
                }
            }
            frac = hi;
        }
        Vec3 contact = pos + frac * (new_pos - pos);
        if (const auto h = terrain.height_at(contact.x, contact.y)) contact.z = *h;
        const Vec3 contact_vel = vel + frac * (new_vel - vel);
        s.time += dt * frac;
        s.last_flight_velocity = contact_vel;
        return contact_phase(s, terrain, contact, contact_vel, spin);
    }
    // Running out of time in the air is invalid, whereas a ball still rolling at that time counts
    // as at rest.
    return done(flight_point_phase(s), pos, SimEnd::Invalid);
}

// What the cup remembers between the steps of one roll.
struct CupMemory {
    // Set while the ball is within the cup circle without having dropped; distance and speed then
    // belong to its closest pass to the centre so far.
    bool inside = false;
    double distance = 0.0;
    double speed = 0.0;
};

// The cup during one roll step from `old` to `next` (velocity `vel` before
// and `next_vel` after the step). Answers a phase when the ball drops; may
// move the ball to the rim and change its velocity on a lip-out.
template <class Terrain>
std::optional<Phase> roll_cup(SimState& s, const Terrain& terrain, CupMemory& mem, Vec3 old, Vec3 vel, Vec3& next, Vec3& next_vel) {
    const AeroParams& P = *s.params;
    const CupTarget& cup = *s.cup;
    const double dt = s.time_step;
    const double rc = std::max(cup.radius, 0.0) * P.cup_radius_factor[s.cup_level];
    // The speed below which a ball passing d from the centre drops: highest through the middle,
    // zero at the edge. At d = 0.6 rc it is 0.8 of the central value, since sqrt(1 - 0.36) = 0.8.
    auto capture_speed = [&](double d) {
        if (rc <= 0.0) return 0.0;
        const double r = d / rc;
        return P.cup_capture_speed * P.capture_speed_factor[s.cup_level] * std::sqrt(std::max(1.0 - r * r, 0.0));
    };

    const double dx = next.x - old.x;
    const double dy = next.y - old.y;
    const double d2 = dx * dx + dy * dy;
    const double cx = cup.x - old.x;
    const double cy = cup.y - old.y;
    // The share of the step at which the ball is nearest the cup's centre, clamped to the step
    // itself; a ball that hardly moves is measured from where it is.
    const double frac = d2 > 1e-18 ? std::clamp((cx * dx + cy * dy) / d2, 0.0, 1.0) : 0.0;
    const double px = cx - frac * dx;
    const double py = cy - frac * dy;
    double d = std::sqrt(px * px + py * py);
    const double v0 = length(vel);
    double sp = v0 + frac * (length(next_vel) - v0);

    if (d < rc && capture_speed(d) > sp) {
        s.time += dt * frac;
        push_point(s, s.time, {old.x + frac * dx, old.y + frac * dy, old.z + frac * (next.z - old.z)}, 2);
        // Moves the clock on by 1 ms so that the final point in the cup is recorded separately; at
        // the same time it would overwrite the point just pushed.
        s.time += 0.001;
        return Phase{DonePhase{2, Vec3{cup.x, cup.y, cup.z}, SimEnd::Holed, Vec3{cup.x, cup.y, cup.z}}};
    }
    if (d < rc) {
        // An earlier, closer pass of the same visit still decides, so the values kept are those of
        // the nearest approach.
        if (mem.inside && mem.distance <= d) {
            d = mem.distance;
            sp = mem.speed;
        }
    } else {
        // A step that stays outside matters only if the ball was inside before; it then leaves,
        // judged by its remembered closest pass.
        if (!mem.inside) return std::nullopt;
        d = mem.distance;
        sp = mem.speed;
    }

    const double ex = next.x - cup.x;
    const double ey = next.y - cup.y;
    const double e_len = std::sqrt(ex * ex + ey * ey);
    const Vec3 e_hat = e_len <= 1e-12 ? Vec3{} : Vec3{ex / e_len, ey / e_len, 0.0};
    mem.inside = true;
    if (e_len < rc) {
        mem.distance = d;
        mem.speed = sp;
        return std::nullopt;
    }

    // Lip-out: the ball leaves the cup circle.
    const double f = sp > 1e-9 ? std::min(std::pow(capture_speed(d) / sp, 2.0), 1.0) : 1.0;
    const double rim_x = cup.x + (rc + 0.0001) * e_hat.x;
    const double rim_y = cup.y + (rc + 0.0001) * e_hat.y;
    if (const auto h_rim = terrain.height_at(rim_x, rim_y)) {
        const Vec3 n_rim = normal_at(terrain, rim_x, rim_y);
        const double vr = dot(next_vel, e_hat);
        const double vr_out = std::max(vr, 0.0);
        // The outward speed loses up to 5/7 of itself, then more for gravity at the rim. If
        // nothing is left under the root, 15% of it remains, so a ball moving outward still
        // leaves.
        const double a = (1.0 - (5.0 / 7.0) * f) * vr_out;
        const double w2 = a * a - (10.0 / 7.0) * s.gravity * f * R;
        const double rho = w2 > 0.0 ? std::sqrt(w2) : 0.15 * vr_out;
        const double k = 1.0 - 0.1 * f;
        next_vel = project_keep_length(k * (next_vel - vr * e_hat) + rho * e_hat, n_rim);
        // Sits 0.1 mm outside the circle, so the next step doesn't begin inside the cup. Where the
        // rim has no height, the step's own position and velocity stand.
        next = {rim_x, rim_y, *h_rim};
    }
    // Stamped with the end of the step, because the caller advances the clock only after this
    // returns.
    push_point(s, s.time + dt, next, 2);
    mem.inside = false;
    return std::nullopt;
}

// Rolls the ball on the surface: each step updates the velocity first, moves with the new value
// and takes the height from the terrain. It ends at rest, on a hazard, in the cup or at the time
// limit, or hands over to flight or a contact.
template <class Terrain>
Phase roll_phase(SimState& s, const Terrain& terrain, RollPhase r) {
    const AeroParams& P = *s.params;
    const double dt = s.time_step;
    const double g = s.gravity;
    Vec3 pos = r.position;
    Vec3 n = normal_at(terrain, pos.x, pos.y);
    Vec3 vel = project_keep_length(r.velocity, n);
    // The vertical speed given by the ground heights, kept apart from the tangential velocity
    // because the take-off and rise tests compare against it. The first value looks one step
    // ahead, as there is no earlier step.
    double w;
    if (const auto h = terrain.height_at(pos.x + dt * vel.x, pos.y + dt * vel.y)) {
        w = (*h - pos.z) / dt;
    } else {
        w = vel.z;
    }
    CupMemory cup_memory;

    for (;;) {
        const SurfaceSample ground = terrain.surface_at(pos.x, pos.y);
        if (ground.kind != SurfaceKind::Ground) return done(2, pos, end_of_kind(ground.kind));
        if (s.time >= s.max_time) return done(2, pos, SimEnd::Rest);

        const Vec3 G{0.0, 0.0, -g};
        // Gravity along the slope, times 5/7 because a rolling solid sphere puts the rest into
        // turning.
        const Vec3 pull = (5.0 / 7.0) * (G - dot(G, n) * n);
        const double resist = std::max(ground.rolling_resistance, 0.0) * g * n.z;
        const double speed = length(vel);
        // Being slow isn't enough: a ball that has stopped on a steep slope must go on, so that it
        // can roll back down.
        if (speed < P.rest_speed && length(pull) <= P.rest_slope_ratio * resist) {
            return done(2, pos, SimEnd::Rest);
        }

        // Take-off where the ground falls away faster than a free ball.
        if (speed > 1.0) {
            const double full = std::sqrt(vel.x * vel.x + vel.y * vel.y + w * w);
            double ux = 0.0;
            double uy = 0.0;
            double wz = 0.0;
            if (full > 1e-12) {
                ux = vel.x * speed / full;
                uy = vel.y * speed / full;
                wz = w * speed / full;
            }
            const auto h1 = terrain.height_at(pos.x + 0.08 * ux, pos.y + 0.08 * uy);
            const auto h2 = terrain.height_at(pos.x + dt * ux, pos.y + dt * uy);
            // Both look-aheads must leave the ball above the ground: 0.08 s ahead by 5 mm and one
            // step ahead by 0.1 mm. 0.0032 is 0.08²/2, so at 9.81 m/s² the free drop is 31 mm;
            // level at 5 m/s, the ground must fall over 36 mm within 0.4 m. The one-step test
            // holds the take-off back until the edge is reached.
            if (h1 && h2 && pos.z + 0.08 * wz - g * 0.0032 > *h1 + 0.005 &&
                pos.z + dt * wz - g * dt * dt / 2.0 > *h2 + 0.0001) {
                const Vec3 v_air{ux, uy, wz};
                // The spin is that of pure rolling, which leaves the contact point without slip.
                return FlightPhase{pos, v_air, cross(n, v_air) / R};
            }
        }

        Vec3 next_vel = vel + dt * pull;
        const double nv = length(next_vel);
        // Resistance can only stop the ball; subtracting more than its speed would send it
        // backwards.
        if (nv <= resist * dt) {
            next_vel = Vec3{};
        } else {
            next_vel = next_vel * ((nv - resist * dt) / nv);
        }

        Vec3 next{pos.x + dt * next_vel.x, pos.y + dt * next_vel.y, 0.0};
        const auto h = terrain.height_at(next.x, next.y);
        if (!h) {
            s.time += dt;
            return done(2, pos, SimEnd::Invalid);
        }
        next.z = *h;
        Vec3 next_n = normal_at(terrain, next.x, next.y);

        // An abrupt rise ahead: the ball meets it as a contact.
        if (((*h - pos.z) / dt - w) * next_n.z > 0.6) {
            s.time += dt;
            update_apex(s, *h);
            const double v_len = length(next_vel);
            // Uses the vertical speed from before the rise, so the velocity runs into the slope
            // instead of along it, scaled back to the rolling speed. From level ground with a 1 ms
            // step, a rise of 1 mm asks for 1 m/s and lands here.
            const Vec3 raw{next_vel.x, next_vel.y, w};
            const double raw_len = length(raw);
            const Vec3 v_hit = raw_len <= 1e-12 ? Vec3{} : raw * (v_len / raw_len);
            return contact_phase(s, terrain, next, v_hit, cross(n, v_hit) / R);
        }

        next_vel = project_keep_length(next_vel, next_n);

        if (s.time >= s.trunk_cooldown_until) {
            // Tests the path of the ball's centre, one radius above the ground. Canopies are
            // ignored while rolling.
            const TreeHit hit = terrain.tree_on_segment({pos.x, pos.y, pos.z + R}, {next.x, next.y, *h + R});
            if (hit.kind == TreeKind::Trunk) {
                // Flattened into the ground plane, so the rebound can't lift the ball off or press
                // it into the surface.
                const Vec3 nt = normalize_or_zero(hit.normal - dot(hit.normal, next_n) * next_n);
                const double vn = dot(next_vel, nt);
                if (vn < 0.0 && length(nt) > 0.5) {
                    next_vel = next_vel - (1.5 * vn) * nt;
                    s.trunk_cooldown_until = s.time + 0.05;
                    // The ball spends this step where it was and leaves with the turned velocity
                    // on the next.
                    next = pos;
                }
            }
        }

        if (s.cup) {
            if (auto end = roll_cup(s, terrain, cup_memory, pos, vel, next, next_vel)) return *end;
        }

        s.time += dt;
        periodic_sample(s, next, 2);
        w = (next.z - pos.z) / dt;
        pos = next;
        vel = next_vel;
        n = next_n;
    }
}

Vec3 phase_position(const Phase& p) {
    if (const auto* f = std::get_if<FlightPhase>(&p)) return f->position;
    if (const auto* r = std::get_if<RollPhase>(&p)) return r->position;
    return std::get<DonePhase>(p).final_position;
}

}  // namespace

// A value that isn't finite gives 0, a NaN limit means no limit, and a limit of zero or less gives
// 0. With a limit of 5, 7 becomes 5 and -7 becomes -5.
double clamp_symmetric(double value, double limit) {
    if (!std::isfinite(value)) return 0.0;
    if (std::isnan(limit)) return value;
    if (limit <= 0.0) return 0.0;
    return std::clamp(value, -limit, limit);
}

namespace {

// Resolves one touch of the ground in a fixed order: record it, end on a hazard, drop into the
// cup, then roll or bounce. Hazards come before the cup, and both come before the ball's velocity
// is changed.
template <class Terrain>
Phase contact_phase(SimState& s, const Terrain& terrain, Vec3 position, Vec3 v, Vec3 spin) {
    const AeroParams& P = *s.params;
    // Only the first touch of a shot counts as its landing; a putt that hops records none.
    if (!s.first_landing && !s.starts_on_ground) {
        s.first_landing = FirstLanding{position, s.time, std::atan2(-v.z, horizontal_length(v)) * RAD_TO_DEG};
    }
    s.contact_count += 1;
    push_point(s, s.time, position, 1);

    const SurfaceSample ground = terrain.surface_at(position.x, position.y);
    if (ground.kind != SurfaceKind::Ground) return done(1, position, end_of_kind(ground.kind));

    if (s.cup) {
        const CupTarget& cup = *s.cup;
        const double dx = position.x - cup.x;
        const double dy = position.y - cup.y;
        const double rc = std::max(cup.radius, 0.0) * P.cup_radius_factor[s.cup_level];
        if (std::sqrt(dx * dx + dy * dy) < rc && length(v) < P.landing_capture_max_speed) {
            const Vec3 centre{cup.x, cup.y, cup.z};
            return DonePhase{1, centre, SimEnd::Holed, centre};
        }
    }

    const Vec3 n = normal_at(terrain, position.x, position.y);
    const double vn = dot(v, n);
    // A ball not moving into the ground has nothing to bounce from. After 60 contacts each further
    // one turns into a roll, which stops endless tiny bounces.
    if (vn > -1e-6 || s.contact_count > 60) return roll_from_contact(position, v, spin, n);

    // A bounce.
    const Vec3 vt = v - vn * n;
    const double vt_len = length(vt);
    const double theta = std::atan2(-vn, vt_len);

    const double sr = std::clamp(ground.spin_retention, 0.0, 1.0);
    const Vec3 rolling_spin = cross(n, vt) / R;
    // Rises from 0 at 0.5 m/s into the ground to 1 at 2.5 m/s, and is then smoothed. With sr = 0.6
    // and 1.5 m/s, impact is 0.5 and blend 0.8: gentle touches keep the rolling part of the spin,
    // hard ones keep only sr of it.
    const double impact = std::clamp((-0.5 - vn) * 0.5, 0.0, 1.0);
    const double blend = 1.0 - (1.0 - sr) * (impact * impact * (3.0 - 2.0 * impact));
    spin = sr * (spin - rolling_spin) + blend * rolling_spin;

    // The landing pitch tilts the effective normal back against the travel.
    Vec3 m = n;
    // A ball falling straight down has no travel direction to tilt against, so m stays the true
    // normal.
    if (vt_len > 1e-9) {
        const double theta_d = std::clamp(theta * RAD_TO_DEG, 0.001, 90.0);
        const double x = std::sin(theta_d * DEG) * std::max(length(v), 0.0) / P.pitch_speed;
        const double xp = std::pow(x, P.pitch_speed_exp);
        // The speed term levels off towards pitch_max, reaching half of it at x = 1.
        double delta = P.pitch_max * xp / (xp + 1.0) *
                       std::pow(std::max(theta_d, P.pitch_angle_min) / 45.0, P.pitch_angle_exp);
        delta = std::min(delta, P.pitch_cap);
        const double ff = std::clamp((P.firmness_ref - ground.restitution) / P.firmness_scale, 0.2, 2.5);
        delta = std::clamp(ff * delta, 0.0, 45.0) * DEG;
        const Vec3 t_hat = vt / vt_len;
        m = normalize_or_zero(n * std::cos(delta) - t_hat * std::sin(delta));
    }

    const double vm = dot(v, m);
    if (vm >= 0.0) return roll_from_contact(position, v, spin, n);

    // Harder hits bounce relatively less: at an impact of restitution_speed the ground's
    // restitution is halved.
    const double e = std::clamp(ground.restitution / (std::fabs(vm) / P.restitution_speed + 1.0), 0.0, 1.0);
    Vec3 vt2 = v - vm * m;
    const Vec3 r = -R * m;
    const Vec3 c = vt2 + cross(spin, r);
    const Vec3 ct = c - dot(c, m) * m;
    const double impulse = -vm * (1.0 + e);
    const double mu = std::max(ground.friction, 0.0) * P.friction_scale;

    Vec3 dv{};
    const double ct_len = length(ct);
    if (ct_len >= 1e-12) {
        // Friction either stops the slip, which takes 2/7 of it, or slides at its limit of mu
        // times the impulse. With a limit of 3 m/s, a slip of 7 needs 2 and grips; a slip of 14
        // needs 4, so the ball slides and changes by 3.
        if ((2.0 / 7.0) * ct_len <= mu * impulse) {
            dv = -(2.0 / 7.0) * ct;
        } else {
            dv = -(mu * impulse) * ct / ct_len;
        }
    }
    vt2 = vt2 + dv;

    const double vt2_len = length(vt2);
    if (vt2_len > 1e-12) {
        // The loss grows with the impulse and is floored at zero, so it can't reverse the travel.
        vt2 = vt2 * std::max(1.0 - impulse * std::max(ground.rolling_resistance, 0.0) * P.bounce_roll_loss / vt2_len, 0.0);
    }

    const Vec3 v_out = vt2 - (e * vm) * m;
    spin = spin + SPIN_IMPULSE * cross(r, dv);

    // Measured against the true normal, not the tilted one, because it decides whether the ball
    // really leaves the surface.
    if (dot(n, v_out) < P.min_bounce_speed) return roll_from_contact(position, v_out, spin, n);
    return FlightPhase{position, v_out, spin};
}

template <class Terrain>
SimResult integrate_over(SimState& s, const Terrain& terrain, Phase phase) {
    // Counts phases that begin without the clock having moved on. A contact can take no time, so
    // after more than 200 in a row the ball is declared at rest where it is instead of looping
    // forever.
    int stall = 0;
    double largest = -std::numeric_limits<double>::infinity();
    for (;;) {
        if (const auto* d = std::get_if<DonePhase>(&phase)) {
            return finish_result(s, d->point_phase, d->final_position, d->end, d->end_point);
        }
        if (s.time > largest) {
            largest = s.time;
            stall = 0;
        } else if (++stall > 200) {
            return finish_result(s, 2, phase_position(phase), SimEnd::Rest, phase_position(phase));
        }
        if (const auto* f = std::get_if<FlightPhase>(&phase)) {
            phase = flight_phase(s, terrain, *f);
        } else {
            phase = roll_phase(s, terrain, std::get<RollPhase>(phase));
        }
    }
}

}  // namespace

// Runs a single contact outside the loop. The state's terrain must be set, since it is
// dereferenced here.
Phase ground_contact(SimState& s, Vec3 position, Vec3 v, Vec3 spin) {
    if (const auto* flat = dynamic_cast<const FlatTerrain*>(s.terrain)) return contact_phase(s, *flat, position, v, spin);
    return contact_phase(s, *s.terrain, position, v, spin);
}

// Builds the result from the first landing if there was one. A ball that started on the ground has
// no carry, and a shot that never touched down is measured to where it ended, with the descent
// angle of its last flight velocity.
SimResult finish_result(SimState& s, std::uint8_t point_phase, Vec3 final_position, SimEnd end, Vec3 end_point) {
    push_point(s, s.time, final_position, point_phase);
    SimResult res;
    if (s.first_landing) {
        res.first_landing = s.first_landing->position;
        res.carry = horizontal_distance(s.start, s.first_landing->position);
        res.flight_time = s.first_landing->time;
        res.descent_deg = s.first_landing->descent_deg;
    } else if (s.starts_on_ground) {
        res.carry = 0.0;
        res.flight_time = 0.0;
        res.descent_deg = 0.0;
    } else {
        res.carry = horizontal_distance(s.start, final_position);
        res.flight_time = s.time;
        const Vec3 v = s.last_flight_velocity;
        res.descent_deg = std::atan2(-v.z, horizontal_length(v)) * RAD_TO_DEG;
    }
    res.total = horizontal_distance(s.start, final_position);
    // Positive to the right of the aim, negative to the left.
    res.offline = dot(final_position - s.start, s.right);
    res.apex = std::max(s.apex_z - s.start.z, 0.0);
    res.end = end;
    res.end_point = end_point;
    res.final_position = final_position;
    res.trajectory = std::move(s.trajectory);
    return res;
}

SimResult integrate(SimState& s, Phase phase) {
    if (const auto* flat = dynamic_cast<const FlatTerrain*>(s.terrain)) return integrate_over(s, *flat, phase);
    return integrate_over(s, *s.terrain, phase);
}

SimResult simulate_shot(Vec3 start, Vec3 aim, const Launch& launch, const Environment& environment,
                        const TerrainQuery& terrain, const std::optional<CupTarget>& cup,
                        const SimOptions& options) {
    SimState s = sim_state_new(start, aim.x, aim.y, environment, terrain, cup ? &*cup : nullptr, options, false);
    const auto h = terrain.height_at(start.x, start.y);
    if (!h) return finish_result(s, 0, start, SimEnd::Invalid, start);

    double z0;
    if (std::isfinite(start.z)) {
        // Lifts a start below the ground onto it but leaves a higher one, such as a raised ball,
        // in the air.
        z0 = std::isnan(*h) ? start.z : std::max(start.z, *h);
    } else {
        z0 = *h;
    }
    const Vec3 p0{start.x, start.y, z0};
    // Replaces the raw start, because carry, total and apex are measured from it.
    s.start = p0;
    s.apex_z = z0;

    const double hla = std::isfinite(launch.hla) ? launch.hla * DEG : 0.0;
    const double vla = std::isfinite(launch.vla) ? launch.vla * DEG : 0.0;
    const double axis = std::isfinite(launch.spin_axis) ? launch.spin_axis * DEG : 0.0;
    const double speed = std::isfinite(launch.ball_speed) ? std::max(launch.ball_speed, 0.0) : 0.0;
    // Revolutions per minute to radians per second: 3000 becomes about 314.
    const double omega = std::isfinite(launch.total_spin) ? launch.total_spin * 2.0 * std::numbers::pi / 60.0 : 0.0;

    const double fx = s.forward.x;
    const double fy = s.forward.y;
    // A positive hla turns the start clockwise, to the right of the aim: facing north, 90 degrees
    // points east.
    const double dx = fx * std::cos(hla) + fy * std::sin(hla);
    const double dy = fy * std::cos(hla) - fx * std::sin(hla);
    const Vec3 dir{std::cos(vla) * dx, std::cos(vla) * dy, std::sin(vla)};
    const Vec3 velocity = speed * dir;

    // r points right of the launch direction and u up from it. An axis of 0 is pure backspin; a
    // positive one tips the spin clockwise as seen from above.
    const Vec3 r = normalize_or_zero(Vec3{dy, -dx, 0.0});
    const Vec3 u = normalize_or_zero(cross(r, dir));
    const Vec3 spin = omega * (std::cos(axis) * r - std::sin(axis) * u);

    push_point(s, 0.0, p0, 0);
    return integrate(s, FlightPhase{p0, velocity, spin});
}

SimResult simulate_roll(Vec3 start, Vec3 aim, double speed, const Environment& environment,
                        const TerrainQuery& terrain, const std::optional<CupTarget>& cup,
                        const SimOptions& options) {
    SimState s = sim_state_new(start, aim.x, aim.y, environment, terrain, cup ? &*cup : nullptr, options, true);
    const auto h = terrain.height_at(start.x, start.y);
    if (!h) return finish_result(s, 2, start, SimEnd::Invalid, start);

    // The given start.z is ignored; a roll begins on the ground.
    const Vec3 p0{start.x, start.y, *h};
    s.start = p0;
    s.apex_z = p0.z;

    const Vec3 n = usable_normal(terrain.normal_at(p0.x, p0.y));
    // The aim is laid into the slope and brought back to unit length, so the whole speed runs
    // along the surface.
    const Vec3 dir = normalize_or_zero(s.forward - dot(s.forward, n) * n);
    const double v0 = std::isfinite(speed) ? std::max(speed, 0.0) : 0.0;

    push_point(s, 0.0, p0, 2);
    return integrate(s, RollPhase{p0, v0 * dir});
}

}  // namespace ballflight
