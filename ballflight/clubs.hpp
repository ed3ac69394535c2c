#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/terrain.hpp"
#include "openconnect/club_code.hpp"

namespace ballflight {

// One club of a club table: a typical launch and its carry.
struct ClubRow {
    Launch launch{};
    double carry = 0.0;      // m
    std::uint8_t club = 0;   // club code index

    friend constexpr bool operator==(const ClubRow&, const ClubRow&) = default;
};

// One club of a player's bag: its code as text and the player's carry (m).
struct BagClub {
    std::string club;
    double carry = 0.0;

    friend bool operator==(const BagClub&, const BagClub&) = default;
};

// A logged full shot for the bag estimate: club code text and carry (m).
using CarrySample = std::pair<std::string, double>;

struct DefaultLaunch {
    openconnect::ClubCode club;
    Launch launch;
};

// The 13 typical launches of the default table, longest club first.
const std::array<DefaultLaunch, 13>& default_launches();

// The default table for the given air: each typical launch flown over the
// standard flat fairway.
std::vector<ClubRow> default_club_table(const Environment& environment);

// The rows a bag gives: entries that name a club other than the putter with a
// carry above 1 m, each with the default launch of its club (the driver's when
// the defaults lack it), in bag order.
std::vector<ClubRow> club_carries_by_code(std::span<const BagClub> bag, std::span<const ClubRow> defaults);

// A player's club table: the bag's rows, longest carry first, or the defaults
// when the bag gives none.
std::vector<ClubRow> bag_entries(std::span<const ClubRow> defaults, std::span<const BagClub> bag);

// The club to suggest for a distance (m).
std::uint8_t suggest_club(std::span<const ClubRow> rows, double distance, bool driver_allowed);

// The launch of a shot of `distance` metres with `club`, shortened by a speed
// factor when the club's carry is longer. The rows must not be empty.
Launch launch_for_distance(std::span<const ClubRow> rows, std::uint8_t club, double distance,
                           const Environment& environment);

// Initial putt speed (m/s) for a distance (m) on a green of the given
// stimpmeter reading (feet); the ball is aimed 0.4 m past the hole.
double solve_putt_speed(double distance, double stimp, const Environment& environment);

// The green the putt solver rolls on for a stimpmeter reading (feet).
SurfaceSample putt_green_sample(double stimp);

// The carries above 1 m of one club among logged shots, in entry order.
std::vector<double> club_carries_by_kind(std::span<const CarrySample> entries, openconnect::ClubCode club);

// A bag estimated from logged shots: clubs with at least 3 shots, each with
// the mean of its longest 70 % (at least 3).
std::vector<BagClub> bag_from_history(std::span<const CarrySample> entries);

// A club table shown as a bag.
std::vector<BagClub> bag_default_clubs(std::span<const ClubRow> rows);

// Bag order: by club index, texts that are no club code last, then by bytes.
bool club_order_less(const BagClub& a, const BagClub& b);

}  // namespace ballflight
