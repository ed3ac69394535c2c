/*
 * Checks UTF-8 decoding one character at a time, over a whole text, when counting and when
 * encoding. Ill-formed input is never an error: it becomes U+FFFD and decoding goes on.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, LossyDecodingReplacesMaximalSubparts) {
    struct Case {
        std::string in, out;
    };
    // Some literals are split, as in "\xFF" "b", because b is a hex digit and would be read as
    // part of the escape.
    const Case cases[] = {
        {"élevé ⛳ 𝄞", "élevé ⛳ 𝄞"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xC0\xAF", R + R},                          // overlong lead: each byte alone
        {"\xE0\x80\xAF", R + R + R},                  // E0 needs A0..BF next
        {"\xED\xA0\x80", R + R + R},                  // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},          // above U+10FFFF
        {"\xF0\x9F\x98" "b", R + "b"},                // truncated 4-byte: one replacement
        {"\xE2\x82", R},                              // truncated at the end
        {"\xE2\x82\xE2\x82\xAC", R + "€"},
        {"\x80\x80", R + R},                          // stray continuation bytes
        {"\xF5\x80", R + R},
        {"\xC3", R},
        {"x\0y"s, "x\0y"s},                           // NUL is a character
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::decode_utf8_lossy(c.in), c.out);
        // Each replacement changes the text, so it is valid exactly when decoding leaves it as it
        // was.
        EXPECT_EQ(common::is_valid_utf8(c.in), c.in == c.out);
    }
}

TEST(Utf8, StepsEncodingAndCounting) {
    const std::string s = "aé€𝄞";
    auto step = common::decode_utf8_at(s, 1);
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, U'é');
    EXPECT_EQ(step.length, 2u);
    // The characters take 1, 2, 3 and 4 bytes, so the last starts at 1 + 2 + 3 = 6.
    step = common::decode_utf8_at(s, 6);
    EXPECT_EQ(step.code_point, U'𝄞');
    EXPECT_EQ(step.length, 4u);
    EXPECT_EQ(common::utf8_char_count(s), 4u);
    // The cut sequence counts as one character, then b.
    EXPECT_EQ(common::utf8_char_count("\xF0\x9F\x98" "b"), 2u);

    std::string out;
    // A surrogate and a value above U+10FFFF can't be encoded, so each appends U+FFFD.
    for (char32_t c : {U'a', U'é', U'€', U'𝄞', char32_t{0xD800}, char32_t{0x110000}}) common::append_utf8(out, c);
    EXPECT_EQ(out, "aé€𝄞" + R + R);
}

}  // namespace
