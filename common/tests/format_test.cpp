/*
 * Pins the exact output of the project's own formatter and of the named number forms built for
 * display and JSON. Most tests compare literal texts, many from tables of value, specification and
 * result. They cover rounding, special values, padding by characters and argument numbering, and a
 * death test covers malformed formats.
 */
#include "common/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/number_format.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A tie exists only if the binary value is exactly halfway: 0.125 is, and goes to the even 0.12,
// and 0.375 goes to 0.38. Signs survive rounding, so -0.04 prints as "-0.0".
TEST(Format, FixedDecimalsRoundTiesToEvenOnTheExactValue) {
    struct Case {
        double v;
        const char* spec;
        const char* text;
    };
    // Specifications without a type letter print "NaN" and never switch to an exponent, even for
    // 1e20. An explicit letter changes this: `f` gives "nan", `F` gives "INF" and `e` gives an
    // exponent.
    const Case cases[] = {
        {0.5, "{:.0}", "0"},       {1.5, "{:.0}", "2"},         {2.5, "{:.0}", "2"},
        {-2.5, "{:.0}", "-2"},     {0.125, "{:.2}", "0.12"},    {0.375, "{:.2}", "0.38"},
        {2.675, "{:.2}", "2.67"},  // just below the half in binary
        {9.96, "{:.1}", "10.0"},   {123.4, "{:.0}", "123"},     {-0.04, "{:.1}", "-0.0"},
        {1.0, "{:.3}", "1.000"},   {1e21, "{:.0}", "1000000000000000000000"},
        {0.5, "{:+.1}", "+0.5"},   {-0.5, "{:+.1}", "-0.5"},    {0.0, "{:+.1}", "+0.0"},
        {-0.0, "{:+.0}", "-0"},    {12.25, "{:+.1}", "+12.2"},
        {nan, "{:.1}", "NaN"},     {nan, "{:+.1}", "NaN"},      {-nan, "{:.1}", "NaN"},
        {inf, "{:.1}", "inf"},     {-inf, "{:.1}", "-inf"},     {inf, "{:+.1}", "+inf"},
        {1.0, "{}", "1"},          {0.1, "{}", "0.1"},          {1e-7, "{}", "0.0000001"},
        {1e20, "{}", "100000000000000000000"},                  {-0.0, "{}", "-0"},
        {312.5, "{}", "312.5"},    {nan, "{}", "NaN"},
        {3.14159, "{:8.2}", "    3.14"}, {-1.5, "{:06.2}", "-01.50"}, {2.5, "{:<6.1}|", "2.5   |"},
        {0.5, "{:.2f}", "0.50"},   {1234.5, "{:e}", "1.234500e+03"}, {0.5, "{:g}", "0.5"},
        {nan, "{:f}", "nan"},      {inf, "{:F}", "INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(common::format(c.spec, c.v), c.text) << c.v;
    }
    // Widened to double, 0.3f would need many more digits. Getting "0.3" shows that the shortest
    // form is sought for the float itself.
    EXPECT_EQ(common::format("{}", 0.3f), "0.3");
    EXPECT_EQ(common::format("{:.1}", 0.25f), "0.2");
    // The nested braces take the next argument, 3, as the precision.
    EXPECT_EQ(common::format("{:.{}}", 2.0 / 3.0, 3), "0.667");
}

TEST(Format, IntegersStringsAndFields) {
    EXPECT_EQ(common::format("{:02}:{:02}", 7, 5), "07:05");
    EXPECT_EQ(common::format("{:02}", 123), "123");
    // The width includes the sign, so only two zeros are added.
    EXPECT_EQ(common::format("{:04}", -5), "-005");
    EXPECT_EQ(common::format("{:016x}", std::uint64_t{0xe71fa2190541574b}), "e71fa2190541574b");
    EXPECT_EQ(common::format("{:016x}", 255u), "00000000000000ff");
    EXPECT_EQ(common::format("{:#x} {:X} {:b} {:o}", 255, 255, 5, 8), "0xff FF 101 10");
    EXPECT_EQ(common::format("{:+}", 3), "+3");
    EXPECT_EQ(common::format("{}", INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(common::format("{}", UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(common::format("{}", std::int8_t{-3}), "-3");
    EXPECT_EQ(common::format("{} {}", true, 'x'), "true x");
    EXPECT_EQ(common::format("{:d}", true), "1");
    EXPECT_EQ(common::format("{:>5}|{:<5}|{:^5}|", 1, 2, 3), "    1|2    |  3  |");
    // Five fill characters are needed; the odd one goes to the right, giving two before and three
    // after.
    EXPECT_EQ(common::format("{:*^7}", "ab"), "**ab***");
    EXPECT_EQ(common::format("{:·>4}", "é"), "···é");  // widths count characters
    EXPECT_EQ(common::format("{:<4}|", "élevé"), "élevé|");
    // Precision also counts characters: cutting after two bytes would keep only the "é".
    EXPECT_EQ(common::format("{:.2}", "élevé"), "él");
    EXPECT_EQ(common::format("{1} {0} {1}", "a", "b"), "b a b");
    EXPECT_EQ(common::format("{{}} {}", std::string("x")), "{} x");
    EXPECT_EQ(common::format("argument ignoré : {}", std::string_view("--x")), "argument ignoré : --x");
    EXPECT_EQ(common::format("sans champ"), "sans champ");
    EXPECT_EQ(common::format("{:>{}}", "a", 3), "  a");
    std::string out = "a";
    // format_to appends, so the "a" already in the string must remain.
    common::format_to(out, "{}-{}", 1, 2);
    EXPECT_EQ(out, "a1-2");
}

// Each statement runs in a child process that must die with this message on stderr. The cases are
// a missing argument, an unknown type letter, an unclosed brace, a lone closing brace, and
// automatic mixed with explicit numbering.
TEST(FormatDeathTest, MalformedFormatAborts) {
    EXPECT_DEATH(common::format("{}"), "format invalide");
    EXPECT_DEATH(common::format("{:q}", 1), "format invalide");
    EXPECT_DEATH(common::format("{", 1), "format invalide");
    EXPECT_DEATH(common::format("}", 1), "format invalide");
    EXPECT_DEATH(common::format("{} {0}", 1), "format invalide");
}

TEST(NumberFormat, NamedForms) {
    EXPECT_EQ(common::format_fixed(2.5, 0), "2");
    EXPECT_EQ(common::format_fixed(nan, 2), "NaN");
    EXPECT_EQ(common::format_fixed(1.25f, 1), "1.2");
    EXPECT_EQ(common::format_fixed_signed(0.0, 1), "+0.0");
    EXPECT_EQ(common::format_fixed_signed(-3.0f, 0), "-3");
    EXPECT_EQ(common::format_plain(1.0), "1");
    EXPECT_EQ(common::format_plain(0.5), "0.5");
    EXPECT_EQ(common::format_plain(0.3f), "0.3");
    EXPECT_EQ(common::format_plain(-inf), "-inf");
}

TEST(NumberFormat, ShortestJsonForm) {
    struct Case {
        double v;
        const char* text;
    };
    // Whole numbers keep a ".0", and the table brackets both switches to an exponent:
    // 9999999999999998.0 is written out but 1e16 is not, and 1e-5 is written out but 9.9e-6 is
    // not.
    const Case cases[] = {
        {10.0, "10.0"},     {0.065, "0.065"},      {1e-7, "1e-7"},     {2.5e16, "2.5e16"},
        {1e16, "1e16"},     {9999999999999998.0, "9999999999999998.0"}, {1e15, "1000000000000000.0"},
        {1e-5, "0.00001"},  {1.5e-5, "0.000015"},  {9.9e-6, "9.9e-6"}, {0.0, "0.0"},
        {-0.0, "-0.0"},     {-1.25, "-1.25"},      {270.0, "270.0"},   {0.1, "0.1"},
        {1.7976931348623157e308, "1.7976931348623157e308"},           {5e-324, "5e-324"},
        {-2.5e-10, "-2.5e-10"}, {123456.789, "123456.789"},
        {nan, "NaN"},       {inf, "inf"},          {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::format_shortest(c.v), c.text);
    }
    // A float is shortened for 32 bits, not through its widening.
    EXPECT_EQ(common::format_shortest(0.3f), "0.3");
    EXPECT_EQ(common::format_shortest(3000.0f), "3000.0");
    EXPECT_EQ(common::format_shortest(1e-7f), "1e-7");
}

}  // namespace
