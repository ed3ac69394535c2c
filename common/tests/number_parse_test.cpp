/*
 * Pins down the decimal text parsers: parse_float for double, parse_float32 for float, and
 * parse_uint and parse_int for a chosen integer type. Accepted and refused texts mostly sit in
 * tables, and a refusal is an empty result, not a special number. The two families differ at their
 * limits: a floating-point value too large becomes infinity and one too small becomes zero, while
 * an integer that doesn't fit is refused.
 */
#include "common/number_parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

TEST(ParseFloat, AcceptedForms) {
    struct Case {
        std::string_view text;
        double value;
    };
    // Values are compared exactly, so the last digit counts: 1.7976931348623157e308 is the largest
    // finite double, while the same digits ending in 9 round to infinity. Exponents too long for
    // 64 bits must still give infinity or zero, and a zero mantissa stays zero whatever its
    // exponent.
    const Case cases[] = {
        {"0", 0.0},           {"142.5", 142.5},      {"+142.5", 142.5},   {"-3.25", -3.25},
        {"1.", 1.0},          {".5", 0.5},           {"-.5", -0.5},       {"007", 7.0},
        {"1e3", 1000.0},      {"1E3", 1000.0},       {"1e+3", 1000.0},    {"2.5e-3", 0.0025},
        {".5e1", 5.0},        {"5.e-1", 0.5},        {"0.1", 0.1},        {"1e400", INFINITY},
        {"-1e400", -INFINITY}, {"1e-400", 0.0},      {"7.5", 7.5},
        {"1.7976931348623157e308", 1.7976931348623157e308}, {"1.7976931348623159e308", INFINITY},
        {"4.9e-324", 4.9e-324},
        {"1e99999999999999999999", INFINITY}, {"1e-99999999999999999999", 0.0}, {"0e99999", 0.0},
        {"0.000000000000000000000000000001e30", 1.0},
        {"inf", INFINITY},    {"+inf", INFINITY},    {"-inf", -INFINITY}, {"Infinity", INFINITY},
        {"INFINITY", INFINITY}, {"-iNf", -INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = common::parse_float(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
    }
    // 17 digits and 292 zeros make a 309-digit number, the largest double written without an
    // exponent.
    const std::string max_digits = "17976931348623157" + std::string(292, '0');
    EXPECT_EQ(common::parse_float(max_digits), 1.7976931348623157e308);
    // Negative zero keeps its sign, also when an exponent underflows.
    EXPECT_TRUE(std::signbit(*common::parse_float("-0")));
    // signbit is needed because -0.0 == 0.0, so equality would not notice a lost sign.
    EXPECT_TRUE(std::signbit(*common::parse_float("-1e-999")));
    // NaN is unequal to itself, so these forms need isnan and can't join the table above.
    for (std::string_view t : {"nan", "NaN", "NAN", "-nan", "+NaN"}) {
        SCOPED_TRACE(t);
        const auto v = common::parse_float(t);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(std::isnan(*v));
    }
}

TEST(ParseFloat, RefusedForms) {
    // The whole text must be one number, so spaces, suffixes and separators are refused. Mantissa
    // and exponent each need a digit: "1." passes, "." and "1e+" don't.
    for (std::string_view t : {"", " ", "+", "-", ".", "+.", "e5", ".e5", "1e", "1e+", "1e-", "1.5.2", "--1",
                               "+-1", " 1", "1 ", "7,5", "0x10", "0x1p3", "1_000", "infinit", "infinityy",
                               "nana", "in", "fast", "1f", "1e5.0", "١", "\t2", "1\n"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(common::parse_float(t).has_value());
    }
}

TEST(ParseFloat, SinglePrecisionRoundsOnce) {
    // 16777217 lies halfway between two floats: one rounding gives 16777216.
    EXPECT_EQ(*common::parse_float32("16777217"), 16777216.0f);
    EXPECT_EQ(*common::parse_float32("0.3"), 0.3f);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38.
    EXPECT_EQ(*common::parse_float32("1e39"), INFINITY);
    EXPECT_EQ(*common::parse_float32("-1e-50"), -0.0f);
    EXPECT_FALSE(common::parse_float32("0x1").has_value());
}

TEST(ParseInteger, DecimalRule) {
    EXPECT_EQ(common::parse_uint<std::uint16_t>("921"), 921);
    EXPECT_EQ(common::parse_uint<std::uint16_t>("+921"), 921);
    EXPECT_EQ(common::parse_uint<std::uint16_t>("65535"), 65535);
    // Leading zeros don't count towards the range.
    EXPECT_EQ(common::parse_uint<std::uint16_t>("00065535"), 65535);
    EXPECT_FALSE(common::parse_uint<std::uint16_t>("65536"));
    EXPECT_EQ(common::parse_uint<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_FALSE(common::parse_uint<std::uint64_t>("18446744073709551616"));
    EXPECT_EQ(common::parse_uint<std::uint8_t>("255"), 255);
    EXPECT_FALSE(common::parse_uint<std::uint8_t>("256"));
    // Unsigned parsing refuses any minus sign, even in "-0", which parse_int accepts as 0.
    for (std::string_view t : {"", "+", "++1", "-1", "-0", " 1", "1 ", "1_0", "1.0", "1e3", "0x10", "١"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(common::parse_uint<std::uint32_t>(t).has_value());
    }
    // The magnitude of the minimum is one more than INT64_MAX, so it can't be read as a positive
    // int64 and then negated.
    EXPECT_EQ(common::parse_int<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(common::parse_int<std::int64_t>("-9223372036854775809"));
    EXPECT_EQ(common::parse_int<std::int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_FALSE(common::parse_int<std::int64_t>("9223372036854775808"));
    EXPECT_EQ(common::parse_int<std::int32_t>("+12"), 12);
    EXPECT_EQ(common::parse_int<std::int32_t>("-0"), 0);
    EXPECT_FALSE(common::parse_int<std::int32_t>("-"));
    EXPECT_FALSE(common::parse_int<std::int32_t>("+-1"));
}

}  // namespace
