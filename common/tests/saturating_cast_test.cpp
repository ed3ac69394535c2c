/*
 * Checks conversions from floating point to integers where a plain C++ cast is undefined because
 * the value doesn't fit. saturating_cast drops the fraction and saturating_round rounds to the
 * nearest integer first; both then clamp to the ends of the target type and turn NaN into 0. The
 * last test covers the rounding functions that return a double.
 */
#include "common/saturating_cast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/rounding.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SaturatingCast, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(common::saturating_cast<std::int32_t>(2.9), 2);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(-2.9), -2);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(nan), 0);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(3e9), INT32_MAX);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(-3e9), INT32_MIN);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(inf), INT32_MAX);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(-inf), INT32_MIN);
    // With its fraction dropped this is exactly INT32_MAX, so it still fits; the next line does
    // the same at the lower end.
    EXPECT_EQ(common::saturating_cast<std::int32_t>(2147483647.5), INT32_MAX);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(-2147483648.9), INT32_MIN);

    // Truncation gives zero here, whereas -1e9 below is really clamped.
    EXPECT_EQ(common::saturating_cast<std::uint32_t>(-0.5), 0u);
    EXPECT_EQ(common::saturating_cast<std::uint32_t>(-1e9), 0u);
    EXPECT_EQ(common::saturating_cast<std::uint32_t>(4294967295.7), UINT32_MAX);
    EXPECT_EQ(common::saturating_cast<std::uint32_t>(1e20), UINT32_MAX);

    EXPECT_EQ(common::saturating_cast<std::uint8_t>(255.9), 255);
    // 256.0 is the first value clamped; 255.9 above merely loses its fraction.
    EXPECT_EQ(common::saturating_cast<std::uint8_t>(256.0), 255);
    EXPECT_EQ(common::saturating_cast<std::uint8_t>(-1.0), 0);
    EXPECT_EQ(common::saturating_cast<std::int16_t>(40000.0), INT16_MAX);
    EXPECT_EQ(common::saturating_cast<std::int16_t>(-40000.0), INT16_MIN);

    // The ends of the 64-bit ranges are not doubles: 2^63 and 2^64 must saturate.
    EXPECT_EQ(common::saturating_cast<std::int64_t>(9223372036854775808.0), INT64_MAX);
    // The lower end, -2^63, is itself a double and needs no clamping.
    EXPECT_EQ(common::saturating_cast<std::int64_t>(-9223372036854775808.0), INT64_MIN);
    // The largest double below 2^63, which is 2^63 - 1024, must come through unchanged.
    EXPECT_EQ(common::saturating_cast<std::int64_t>(9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ(common::saturating_cast<std::uint64_t>(18446744073709551616.0), UINT64_MAX);
    // Likewise 2^64 - 2048, the largest double below 2^64.
    EXPECT_EQ(common::saturating_cast<std::uint64_t>(18446744073709549568.0), 18446744073709549568ULL);
    EXPECT_EQ(common::saturating_cast<std::uint64_t>(nan), 0u);

    EXPECT_EQ(common::saturating_cast<std::int32_t>(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(common::saturating_cast<std::int32_t>(3e9f), INT32_MAX);
}

TEST(SaturatingCast, RoundsHalfAwayFromZero) {
    EXPECT_EQ(common::saturating_round<std::int32_t>(2.5), 3);
    EXPECT_EQ(common::saturating_round<std::int32_t>(-2.5), -3);
    // The largest double below 0.5. Adding 0.5 and taking the floor would give 1, because the sum
    // itself rounds up to 1.0.
    EXPECT_EQ(common::saturating_round<std::int32_t>(0.49999999999999994), 0);
    EXPECT_EQ(common::saturating_round<std::int32_t>(nan), 0);
    EXPECT_EQ(common::saturating_round<std::int32_t>(1e12), INT32_MAX);
    EXPECT_EQ(common::saturating_round<std::uint16_t>(65535.4), 65535);
    // Rounds to 65536, one too many for 16 bits, and is clamped back.
    EXPECT_EQ(common::saturating_round<std::uint16_t>(65535.5), 65535);
    EXPECT_EQ(common::saturating_round<std::uint8_t>(127.5f), 128);
}

TEST(Rounding, Rules) {
    struct Case {
        double v, away, even, hundredth;
    };
    // The two rules differ only on ties whose lower neighbour in size is even: 2.5 gives 3 away
    // from zero but 2 to even, while 1.5 gives 2 by both. Hundredths also round ties away from
    // zero: 0.125 gives 0.13.
    const Case cases[] = {
        {0.5, 1.0, 0.0, 0.5},
        {1.5, 2.0, 2.0, 1.5},
        {2.5, 3.0, 2.0, 2.5},
        {-0.5, -1.0, -0.0, -0.5},
        {-1.5, -2.0, -2.0, -1.5},
        {-2.5, -3.0, -2.0, -2.5},
        {2.4999, 2.0, 2.0, 2.5},
        {0.125, 0.0, 0.0, 0.13},
        {-0.005, -0.0, -0.0, -0.01},
        {1.005, 1.0, 1.0, 1.0},  // 1.005 is just below the half in binary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(common::round_half_away(c.v), c.away);
        EXPECT_EQ(common::round_half_even(c.v), c.even);
        EXPECT_EQ(common::round_hundredth(c.v), c.hundredth);
    }
    // Without an integer target, NaN and infinity pass through instead of becoming 0 or a limit.
    EXPECT_TRUE(std::isnan(common::round_half_even(nan)));
    EXPECT_EQ(common::round_half_even(inf), inf);
}

}  // namespace
