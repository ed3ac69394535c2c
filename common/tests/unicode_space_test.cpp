/*
 * Checks that trim, trim_start and trim_end remove Unicode white space from the ends of UTF-8 text
 * and leave it alone inside, and that is_white_space agrees on single code points.
 */
#include "common/unicode_space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Trim, UnicodeWhiteSpace) {
    struct Case {
        std::string_view in, both, start, end;
    };
    // Many of these spaces take two or three bytes, so trimming must step over whole characters,
    // backwards too. Text made only of spaces becomes empty.
    const Case cases[] = {
        {" 142.5 ", "142.5", "142.5 ", " 142.5"},
        {"\t\n\v\f\r x \r\n", "x", "x \r\n", "\t\n\v\f\r x"},
        {"\u00A0\u2003\u3000mot\u2028\u0085", "mot", "mot\u2028\u0085", "\u00A0\u2003\u3000mot"},
        {"\u202F\u205F\u1680a b\u2009", "a b", "a b\u2009", "\u202F\u205F\u1680a b"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        // Not white space: zero-width space and byte-order mark.
        {"\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(common::trim(c.in), c.both);
        EXPECT_EQ(common::trim_start(c.in), c.start);
        EXPECT_EQ(common::trim_end(c.in), c.end);
    }
    // Ill-formed bytes stop the trimming and are kept.
    EXPECT_EQ(common::trim(std::string_view(" \xA0 ", 3)), std::string_view("\xA0", 1));
    // C2 is the first byte of U+00A0 (C2 A0), but alone it is no space.
    EXPECT_EQ(common::trim_end(std::string_view("a\xC2", 2)), std::string_view("a\xC2", 2));
}

TEST(Trim, WhiteSpaceProperty) {
    // The run from U+2000 to U+200A is tested at its two ends.
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                       U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(common::is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\0', U'\u200B', U'\uFEFF', U'\u180E', U'\u001F'}) {
        EXPECT_FALSE(common::is_white_space(c)) << static_cast<unsigned>(c);
    }
}

}  // namespace
