#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace openconnect {

// The two-character club codes of the Open Connect API, in the order the game
// uses for its club table, bags and history: driver first, putter last.
inline constexpr std::array<std::string_view, 27> CLUB_CODE_TEXTS = {
    "DR", "W2", "W3", "W4", "W5", "W6", "W7",                    //
    "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9",        //
    "H2", "H3", "H4", "H5", "H6", "H7",                          //
    "PW", "GW", "SW", "LW", "PT"};

// One club, kept as its index 0..26 into CLUB_CODE_TEXTS.
// A default-constructed value is the driver.
struct ClubCode {
    std::uint8_t index = 0;

    static constexpr std::size_t COUNT = CLUB_CODE_TEXTS.size();

    // Trims white space at both ends; the rest must be exactly two bytes that
    // match a code, ASCII letters compared case-insensitively.
    static std::optional<ClubCode> parse(std::string_view text);

    // The club of an index, none when the index is 27 or more.
    static constexpr std::optional<ClubCode> from_index(std::uint64_t i) {
        if (i >= COUNT) return std::nullopt;
        return ClubCode{static_cast<std::uint8_t>(i)};
    }

    // The upper-case two-character text of the code.
    constexpr std::string_view text() const {
        return index < COUNT ? CLUB_CODE_TEXTS[index] : std::string_view{};
    }

    friend constexpr bool operator==(ClubCode, ClubCode) = default;
    friend constexpr auto operator<=>(ClubCode, ClubCode) = default;

    static const ClubCode DR, W2, W3, W4, W5, W6, W7, I1, I2, I3, I4, I5, I6,
        I7, I8, I9, H2, H3, H4, H5, H6, H7, PW, GW, SW, LW, PT;
};

inline constexpr ClubCode ClubCode::DR{0};
inline constexpr ClubCode ClubCode::W2{1};
inline constexpr ClubCode ClubCode::W3{2};
inline constexpr ClubCode ClubCode::W4{3};
inline constexpr ClubCode ClubCode::W5{4};
inline constexpr ClubCode ClubCode::W6{5};
inline constexpr ClubCode ClubCode::W7{6};
inline constexpr ClubCode ClubCode::I1{7};
inline constexpr ClubCode ClubCode::I2{8};
inline constexpr ClubCode ClubCode::I3{9};
inline constexpr ClubCode ClubCode::I4{10};
inline constexpr ClubCode ClubCode::I5{11};
inline constexpr ClubCode ClubCode::I6{12};
inline constexpr ClubCode ClubCode::I7{13};
inline constexpr ClubCode ClubCode::I8{14};
inline constexpr ClubCode ClubCode::I9{15};
inline constexpr ClubCode ClubCode::H2{16};
inline constexpr ClubCode ClubCode::H3{17};
inline constexpr ClubCode ClubCode::H4{18};
inline constexpr ClubCode ClubCode::H5{19};
inline constexpr ClubCode ClubCode::H6{20};
inline constexpr ClubCode ClubCode::H7{21};
inline constexpr ClubCode ClubCode::PW{22};
inline constexpr ClubCode ClubCode::GW{23};
inline constexpr ClubCode ClubCode::SW{24};
inline constexpr ClubCode ClubCode::LW{25};
inline constexpr ClubCode ClubCode::PT{26};

// Free-function spelling of the two operations above.
inline std::optional<ClubCode> parse_club_code(std::string_view text) { return ClubCode::parse(text); }
constexpr std::string_view club_code_text(ClubCode code) { return code.text(); }

}  // namespace openconnect
