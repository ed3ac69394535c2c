#include "ballflight/clubs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ballflight/sim_state.hpp"
#include "ballflight/simulate.hpp"
#include "ballflight/terrain.hpp"

namespace ballflight {
namespace {

using openconnect::ClubCode;

constexpr double MPH = 0.44704;
constexpr Vec3 ORIGIN{0.0, 0.0, 0.0};
constexpr Vec3 NORTH{0.0, 1.0, 0.0};

constexpr Launch typical(double mph, double vla, double rpm) { return Launch{mph * MPH, vla, 0.0, rpm, 0.0}; }

const std::array<DefaultLaunch, 13> DEFAULT_LAUNCHES = {{
    {ClubCode::DR, typical(158, 11.5, 2700)},
    {ClubCode::W3, typical(148, 11.5, 3600)},
    {ClubCode::W5, typical(141, 12.5, 4200)},
    {ClubCode::H4, typical(134, 13.5, 4600)},
    {ClubCode::I5, typical(128, 14.5, 5300)},
    {ClubCode::I6, typical(122, 16.0, 6100)},
    {ClubCode::I7, typical(116, 17.5, 6900)},
    {ClubCode::I8, typical(110, 19.0, 7600)},
    {ClubCode::I9, typical(104, 21.0, 8300)},
    {ClubCode::PW, typical(98, 24.0, 9000)},
    {ClubCode::GW, typical(90, 27.0, 9500)},
    {ClubCode::SW, typical(80, 30.0, 9900)},
    {ClubCode::LW, typical(70, 34.0, 10200)},
}};

// The order of the bag estimate: woods, hybrids, irons, wedges.
constexpr std::array<ClubCode, 26> HISTORY_ORDER = {
    ClubCode::DR, ClubCode::W2, ClubCode::W3, ClubCode::W4, ClubCode::W5, ClubCode::W6, ClubCode::W7,
    ClubCode::H2, ClubCode::H3, ClubCode::H4, ClubCode::H5, ClubCode::H6, ClubCode::H7,
    ClubCode::I1, ClubCode::I2, ClubCode::I3, ClubCode::I4, ClubCode::I5, ClubCode::I6, ClubCode::I7,
    ClubCode::I8, ClubCode::I9, ClubCode::PW, ClubCode::GW, ClubCode::SW, ClubCode::LW};

enum class Reach { Yes, No, Unknown };

// Bounds on where a roll on the solver's level green (see
// level_putt_reaches) stops, from its starting speed `v0` (position 0,
// time 0), so that most trial speeds need no step at all. `r` is the speed a
// step loses (resist · dt), 0 < r < rest_speed / 2.
//
// One step maps a speed v ≥ r to v·((v − r)/v), rounded three times, which
// lies within [v(1 − 9u) − r, v(1 + 9u) − r] (u = 2⁻⁵³; the speed's own
// length adds 2u). Over at most 10⁵ steps the speed after step j therefore
// lies within [a_lo − j·r, a_hi − j·r] with a = v0(1 ∓ 2·10⁻¹⁰), and each
// position within (1 ± u)^2j of the exact sum of dt times those speeds.
// Step j is taken only while the speed after step j − 1 is at least
// rest_speed (and before the time limit and the edge). The sums of the two
// arithmetic series, widened by 10⁻⁹, bound the final distance from both
// sides; only speeds whose end falls within that margin of the target, or
// whose count of steps is uncertain, need the steps.
Reach level_putt_bounds(double v0, double r, double target, double dt, double max_time, double half_extent,
                        double rest_speed) {
    constexpr double MAX_STEPS = 100000.0;
    const double a_hi = v0 * (1.0 + 2e-10);
    const double a_lo = v0 * (1.0 - 2e-10);
    const double x_hi = (a_hi - rest_speed * (1.0 - 1e-12)) / r;
    if (!(x_hi < MAX_STEPS)) return Reach::Unknown;
    const double m_hi = x_hi < -1e-6 ? 0.0 : std::floor(x_hi + 1e-6) + 1.0;  // at least the steps taken
    const double far = dt * (m_hi * a_hi - r * m_hi * (m_hi + 1.0) / 2.0) * (1.0 + 1e-9);
    if (far < target) return Reach::No;
    if (!(far < half_extent)) return Reach::Unknown;  // it might stop at the edge
    double m_lo = std::floor((a_lo - rest_speed * (1.0 + 1e-12)) / r - 1e-6) + 1.0;  // at most the steps taken
    m_lo = std::min(m_lo, std::floor((max_time - 1e-6) / dt) - 1.0);               // all before the time limit
    if (!(m_lo > 0.0)) return Reach::Unknown;
    const double near = dt * (m_lo * a_lo - r * m_lo * (m_lo + 1.0) / 2.0) * (1.0 - 1e-9);
    if (near >= target) return Reach::Yes;
    return Reach::Unknown;
}

// The putt solver's question for one trial speed: does the ball come to
// rest at least `target` metres from the start? Same answer as
// `!(simulate_roll(...).total < target)` on the solver's own green (level,
// height 0, no cup, no trees) when gravity does not pull the ball upward.
// There the roll reduces to one line of arithmetic: the ball keeps to the aim
// line (x and z stay 0), never takes off or meets a rise, and only slows down.
// Every operation below is the one the full roll performs on those values,
// in the same order, so each position has the same bits. Its distance from
// the start never shrinks, so the first position at or past the target
// decides and the rest of the roll need not be run.
bool level_putt_reaches(double speed, double target, const FlatTerrain& green, const SimState& s) {
    const AeroParams& P = *s.params;
    const double dt = s.time_step;
    const double v0 = std::isfinite(speed) ? std::max(speed, 0.0) : 0.0;
    double vy = std::sqrt(v0 * v0) <= 1e-12 ? 0.0 : v0;  // keeping the length along a level normal
    const double resist = std::max(green.surface.rolling_resistance, 0.0) * s.gravity * 1.0;
    if (!(0.0 < target)) return true;
    const double r = resist * dt;
    if (r > 0.0 && r < P.rest_speed / 2.0 && std::isfinite(s.max_time)) {
        const Reach known = level_putt_bounds(vy, r, target, dt, s.max_time, green.half_extent, P.rest_speed);
        if (known != Reach::Unknown) return known == Reach::Yes;
    }
    double y = 0.0;
    double t = 0.0;
    for (;;) {
        if (!(std::sqrt(y * y) < target)) return true;
        if (t >= s.max_time) return false;
        const double v = std::sqrt(vy * vy);
        if (v < P.rest_speed && 0.0 <= P.rest_slope_ratio * resist) return false;
        double next_vy = vy;
        if (v <= resist * dt) {
            next_vy = 0.0;
        } else {
            next_vy = next_vy * ((v - resist * dt) / v);
        }
        const double next_y = y + dt * next_vy;
        if (!(std::fabs(next_y) <= green.half_extent)) return false;  // off the green: it ends where it was
        if (std::sqrt(next_vy * next_vy) <= 1e-12) next_vy = 0.0;
        t += dt;
        y = next_y;
        vy = next_vy;
    }
}

Launch scaled(const Launch& l, double g) {
    Launch out = l;
    out.ball_speed = l.ball_speed * g;
    out.total_spin = l.total_spin * (0.6 + 0.4 * g);
    return out;
}

}  // namespace

const std::array<DefaultLaunch, 13>& default_launches() { return DEFAULT_LAUNCHES; }

std::vector<ClubRow> default_club_table(const Environment& environment) {
    const FlatTerrain ground = standard_flat_ground();
    const SimOptions options{0.001, 40.0, 0.1, 0, 1};
    std::vector<ClubRow> rows;
    rows.reserve(DEFAULT_LAUNCHES.size());
    for (const auto& d : DEFAULT_LAUNCHES) {
        const SimResult r = simulate_shot(ORIGIN, NORTH, d.launch, environment, ground, std::nullopt, options);
        rows.push_back(ClubRow{d.launch, r.carry, d.club.index});
    }
    return rows;
}

std::vector<ClubRow> club_carries_by_code(std::span<const BagClub> bag, std::span<const ClubRow> defaults) {
    std::vector<ClubRow> rows;
    for (const BagClub& entry : bag) {
        const auto code = ClubCode::parse(entry.club);
        if (!code || *code == ClubCode::PT) continue;
        if (std::isnan(entry.carry) || entry.carry <= 1.0) continue;
        Launch launch{};
        const auto same = std::find_if(defaults.begin(), defaults.end(),
                                       [&](const ClubRow& r) { return r.club == code->index; });
        if (same != defaults.end()) {
            launch = same->launch;
        } else if (!defaults.empty()) {
            launch = defaults.front().launch;
        } else {
            launch = DEFAULT_LAUNCHES.front().launch;  // no defaults at all: the driver's typical launch
        }
        rows.push_back(ClubRow{launch, entry.carry, code->index});
    }
    return rows;
}

std::vector<ClubRow> bag_entries(std::span<const ClubRow> defaults, std::span<const BagClub> bag) {
    std::vector<ClubRow> rows = club_carries_by_code(bag, defaults);
    if (rows.empty()) return {defaults.begin(), defaults.end()};
    std::stable_sort(rows.begin(), rows.end(), [](const ClubRow& a, const ClubRow& b) { return a.carry > b.carry; });
    return rows;
}

std::uint8_t suggest_club(std::span<const ClubRow> rows, double distance, bool driver_allowed) {
    std::vector<ClubRow> candidates;
    for (const ClubRow& r : rows) {
        if (driver_allowed || r.club != ClubCode::DR.index) candidates.push_back(r);
    }
    if (candidates.empty()) return ClubCode::I7.index;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ClubRow& a, const ClubRow& b) { return a.carry < b.carry; });
    for (const ClubRow& r : candidates) {
        if (r.carry >= 0.97 * distance) return r.club;
    }
    return candidates.back().club;
}

Launch launch_for_distance(std::span<const ClubRow> rows, std::uint8_t club, double distance,
                           const Environment& environment) {
    if (rows.empty()) {
        std::fprintf(stderr, "%s:%d: table des clubs vide\n", __FILE__, __LINE__);
        std::abort();
    }
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ClubRow& r) { return r.club == club; });
    const ClubRow& row = it != rows.end() ? *it : rows.front();
    if (distance >= row.carry) return row.launch;

    const FlatTerrain ground = standard_flat_ground();
    const SimOptions options{0.001, 40.0, 0.2, 0, 1};
    double low = 0.2;
    double high = 1.0;
    for (int i = 0; i < 18; ++i) {
        const double g = (low + high) / 2.0;
        const SimResult r =
            simulate_shot(ORIGIN, NORTH, scaled(row.launch, g), environment, ground, std::nullopt, options);
        if (r.carry < distance) {
            low = g;
        } else {
            high = g;
        }
    }
    return scaled(row.launch, (low + high) / 2.0);
}

SurfaceSample putt_green_sample(double stimp) {
    // A ball started at 1.83 m/s rolls the stimp length.
    const double stimp_m = std::fmax(stimp * 0.3048, 0.001);
    return SurfaceSample{0.3, 0.35, 1.83 * 1.83 / (2.0 * stimp_m) / STANDARD_GRAVITY, 0.9, SurfaceKind::Ground};
}

double solve_putt_speed(double distance, double stimp, const Environment& environment) {
    const FlatTerrain green = standard_flat_ground(putt_green_sample(stimp));
    const SimOptions options{0.001, 40.0, 0.2, 0, 1};
    const double target = distance + 0.4;
    // The air and options as a roll would sanitise them.
    const SimState state = sim_state_new(ORIGIN, NORTH.x, NORTH.y, environment, green, nullptr, options, true);
    const bool level = state.gravity >= 0.0 && green.height == 0.0 && green.half_extent >= 0.0 &&
                       green.surface.kind == SurfaceKind::Ground;
    auto reaches = [&](double speed) {
        if (level) return level_putt_reaches(speed, target, green, state);
        const SimResult r = simulate_roll(ORIGIN, NORTH, speed, environment, green, std::nullopt, options);
        return !(r.total < target);
    };
    double low = 0.1;
    double high = 15.0;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2.0;
        if (!reaches(mid)) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return (low + high) / 2.0;
}

std::vector<double> club_carries_by_kind(std::span<const CarrySample> entries, ClubCode club) {
    std::vector<double> carries;
    for (const auto& [text, carry] : entries) {
        if (text == club.text() && carry > 1.0) carries.push_back(carry);
    }
    return carries;
}

std::vector<BagClub> bag_from_history(std::span<const CarrySample> entries) {
    std::vector<BagClub> bag;
    for (const ClubCode club : HISTORY_ORDER) {
        std::vector<double> carries = club_carries_by_kind(entries, club);
        if (carries.size() < 3) continue;
        std::sort(carries.begin(), carries.end(), std::greater<>());
        const auto wanted = static_cast<std::size_t>(std::ceil(0.7 * static_cast<double>(carries.size())));
        const std::size_t k = std::min(std::max<std::size_t>(wanted, 3), carries.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < k; ++i) sum += carries[i];
        bag.push_back(BagClub{std::string(club.text()), sum / static_cast<double>(k)});
    }
    return bag;
}

std::vector<BagClub> bag_default_clubs(std::span<const ClubRow> rows) {
    std::vector<BagClub> bag;
    bag.reserve(rows.size());
    for (const ClubRow& r : rows) {
        const auto code = ClubCode::from_index(r.club);
        bag.push_back(BagClub{code ? std::string(code->text()) : std::string(), r.carry});
    }
    return bag;
}

bool club_order_less(const BagClub& a, const BagClub& b) {
    const auto ca = ClubCode::parse(a.club);
    const auto cb = ClubCode::parse(b.club);
    const int ia = ca ? ca->index : static_cast<int>(ClubCode::COUNT);
    const int ib = cb ? cb->index : static_cast<int>(ClubCode::COUNT);
    if (ia != ib) return ia < ib;
    return a.club < b.club;
}

}  // namespace ballflight
