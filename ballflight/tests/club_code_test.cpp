/*
 * Pins the index order of the 27 club codes and the reading of text into a code, where letter case
 * and surrounding white space do not matter but the rest must match exactly.
 */
#include "openconnect/club_code.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using openconnect::ClubCode;

TEST(ClubCode, TextsInIndexOrder) {
    ASSERT_EQ(ClubCode::COUNT, 27u);
    EXPECT_EQ(ClubCode::DR.text(), "DR");
    EXPECT_EQ(ClubCode::W7.text(), "W7");
    EXPECT_EQ(ClubCode::I1.index, 7);
    EXPECT_EQ(ClubCode::H2.index, 16);
    EXPECT_EQ(ClubCode::PW.index, 22);
    EXPECT_EQ(ClubCode::PT.index, 26);
    EXPECT_EQ(ClubCode{}.text(), "DR");
    // 27 is one past the last index and gives no code instead of being clamped to PT.
    EXPECT_FALSE(ClubCode::from_index(27).has_value());
    // Going from index to text and back must return the same index, which also proves that no two
    // codes share a text.
    for (std::uint8_t i = 0; i < 27; ++i) {
        const auto back = ClubCode::parse(ClubCode{i}.text());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->index, i);
    }
}

TEST(ClubCode, Parse) {
    struct Case {
        std::string text;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"pw", 22},       {"PW", 22},       {" Pw \t", 22},  {"dr", 0},
        {"\u00A0I7\u3000", 13},  // Unicode white space is trimmed too
        {"P W", {}},      {"PWX", {}},      {"P", {}},       {"", {}},
        {"w8", {}},       {"I0", {}},       {"\u00E9", {}},  // one two-byte character
        {"  ", {}},
    };
    for (const auto& c : cases) {
        const auto got = ClubCode::parse(c.text);
        // Tests for presence, not value: DR has index 0 and still counts as a successful parse.
        if (c.index) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(got->index, *c.index) << c.text;
        } else {
            EXPECT_FALSE(got.has_value()) << c.text;
        }
    }
}

}  // namespace
