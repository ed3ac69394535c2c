#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace ballflight {

// The play format; values 4 to 7 are the team formats.
enum class Format : std::uint8_t {
    StrokePlay = 0,
    MatchPlay = 1,
    Stableford = 2,
    Skins = 3,
    Scramble = 4,
    BestBall = 5,
    AlternateShot = 6,
    Shamble = 7,
};

// The order of play.
enum class Rotation : std::uint8_t {
    Classic = 0,
    PlayOutHole = 1,
    PuttOut = 2,
};

// The lie of a ball.
enum class Lie : std::uint8_t {
    Tee = 0,
    Fairway = 1,
    Rough = 2,
    Fringe = 3,
    Green = 4,
    Bunker = 5,
    Woods = 6,
    Cartpath = 7,
    Other = 8,
};

inline constexpr std::array<std::string_view, 8> FORMAT_NAMES = {
    "StrokePlay", "MatchPlay", "Stableford", "Skins", "Scramble", "BestBall", "AlternateShot", "Shamble"};
inline constexpr std::array<std::string_view, 8> FORMAT_TITLES = {
    "Stroke play", "Match play", "Stableford", "Skins", "Scramble", "Best ball", "Alternate shot (foursome)",
    "Shamble"};
inline constexpr std::array<std::string_view, 3> ROTATION_NAMES = {"Classic", "PlayOutHole", "PuttOut"};
inline constexpr std::array<std::string_view, 9> LIE_NAMES = {
    "Tee", "Fairway", "Rough", "Fringe", "Green", "Bunker", "Woods", "Cartpath", "Other"};

// Variant names as written in JSON.
constexpr std::string_view format_name(Format f) { return FORMAT_NAMES[static_cast<std::size_t>(f)]; }
constexpr std::string_view format_title(Format f) { return FORMAT_TITLES[static_cast<std::size_t>(f)]; }
constexpr std::string_view rotation_name(Rotation r) { return ROTATION_NAMES[static_cast<std::size_t>(r)]; }
constexpr std::string_view lie_name(Lie l) { return LIE_NAMES[static_cast<std::size_t>(l)]; }
constexpr bool is_team_format(Format f) { return static_cast<std::uint8_t>(f) >= 4; }

// Exact variant names only.
std::optional<Format> format_from_name(std::string_view name);
std::optional<Rotation> rotation_from_name(std::string_view name);
std::optional<Lie> lie_from_name(std::string_view name);

using Point3 = std::array<double, 3>;
using Point2 = std::array<double, 2>;

// How a shot ended: at rest (where, and on what lie), holed, in the water
// (the drop point and its lie), or out of bounds. The variant index is the
// numeric value 0..3.
struct RestEnd {
    Point3 pos{};
    Lie lie = Lie::Other;
    friend bool operator==(const RestEnd&, const RestEnd&) = default;
};
struct HoledEnd {
    friend bool operator==(const HoledEnd&, const HoledEnd&) = default;
};
struct WaterEnd {
    Point3 drop{};
    Lie lie = Lie::Other;
    friend bool operator==(const WaterEnd&, const WaterEnd&) = default;
};
struct OutOfBoundsEnd {
    friend bool operator==(const OutOfBoundsEnd&, const OutOfBoundsEnd&) = default;
};
using ShotEnd = std::variant<RestEnd, HoledEnd, WaterEnd, OutOfBoundsEnd>;

// One hole of the round.
struct HoleSetup {
    std::uint32_t number = 1;
    std::uint32_t par = 4;
    std::optional<std::uint32_t> handicap;  // stroke index, 1 the hardest
    Point3 tee{};
    std::vector<Point3> tees;
    Point3 pin{};
    std::vector<Point2> green;
    std::vector<double> lengths;  // m, one per tee
    double length = 0.0;          // m, from `tee`

    friend bool operator==(const HoleSetup&, const HoleSetup&) = default;
};

}  // namespace ballflight
