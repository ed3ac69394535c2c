/*
 * Fixes the exact output of the random generators and of the FNV-1a hash, so a given seed or text
 * keeps giving the same bits. Each generator changes its own state at every draw, so the order of
 * calls matters and a check on a later number must draw the earlier ones first.
 */
#include "common/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/fnv.hpp"

namespace {

TEST(SplitMix64, ReferenceStream) {
    common::SplitMix64 g{0};
    EXPECT_EQ(g.next_u64(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(g.next_u64(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(g.next_u64(), 0x06C45D188009454Full);
    // The indexed form gives the same numbers.
    EXPECT_EQ(common::splitmix64_draw(0, 1), 0xE220A8397B1DCDAFull);
    // The index counts from 1: index 3 gives the third number of the stream directly, without
    // drawing the first two.
    EXPECT_EQ(common::splitmix64_draw(0, 3), 0x06C45D188009454Full);
    EXPECT_EQ(common::splitmix64_mix(0), 0u);
    EXPECT_EQ(common::splitmix64_mix(1000 ^ common::golden_gamma), 0x3C1EBA8B4DCCC148ull);
    // Only the top 24 bits count, scaled by 2^-24, so the largest result stays just below 1.
    EXPECT_EQ(common::unit_from_top24(0xFFFFFFFFFFFFFFFFull), 1.0 - 0x1p-24);
    // Bit 40 is the lowest bit kept, hence the smallest step above zero.
    EXPECT_EQ(common::unit_from_top24(0x0000010000000000ull), 0x1p-24);
    common::SplitMix64 h{0};
    EXPECT_EQ(h.next_unit24(), static_cast<double>(0xE220A8397B1DCDAFull >> 40) * 0x1p-24);
}

TEST(Xorshift64Star, ReferenceStreamAndSeeding) {
    EXPECT_EQ(common::seed_by_golden_odd(42), 0xF519F86EE2385B73ull);
    // A zero state would make a xorshift generator return zero for ever, so seed 0 must give
    // something else.
    EXPECT_EQ(common::seed_by_golden_odd(0), 1u);
    common::Xorshift64Star g{common::seed_by_golden_odd(42)};
    EXPECT_EQ(g.next_u64(), 0x7C3D3DA730E9FD2Bull);
    EXPECT_EQ(g.next_u64(), 0xBC6674D09F2B33FCull);
    EXPECT_EQ(g.next_u64(), 0xC1CDCC7E24288D6Full);
    // The state differs from the last number returned because xorshift64* multiplies only its
    // output, not the state it keeps.
    EXPECT_EQ(g.state, 0x8E783F3230A92AFBull);
    common::Xorshift64Star u{common::seed_by_golden_odd(42)};
    EXPECT_DOUBLE_EQ(u.next_unit(), 0.48530946094334826);

    // seed + gamma == 0 would give a zero state: the fixed state instead.
    EXPECT_EQ(common::seed_by_splitmix(0x61C8864680B583EBull), 0x2545F4914F6CDD1Dull);
    EXPECT_EQ(common::seed_by_splitmix(7), 0x63CBE1E459320DD7ull);
}

TEST(Xorshift, SmallVariants) {
    common::Xorshift64 a{1};
    EXPECT_EQ(a.next_u64(), 0x40822041ull);
    EXPECT_EQ(a.next_u64(), 0x100041060C011441ull);
    EXPECT_EQ(a.next_u64(), 0x9B1E842F6E862629ull);
    common::Xorshift64 b{1};
    b.next_u64();
    b.next_u64();
    // The third number of the stream above, cut to 24 bits, which a float holds exactly.
    EXPECT_EQ(b.next_unit_f32(), static_cast<float>(0x9B1E842F6E862629ull >> 40) / 16777216.0f);

    common::Xorshift32 c{0x12345678};
    EXPECT_EQ(c.next_u32(), 0x87985AA5u);
    EXPECT_EQ(c.next_u32(), 0x155B24A3u);
    EXPECT_EQ(c.next_u32(), 0x4820F4C4u);
    EXPECT_EQ(c.next_u32(), 0x81B3AC98u);
    common::Xorshift32 d{0x12345678};
    EXPECT_NEAR(d.next_unit_f32(), 0.5297, 1e-4);
    EXPECT_NEAR(d.next_unit_f32(), 0.0834, 1e-4);
    common::Xorshift32 top{0};
    EXPECT_EQ(top.next_u32(), 0u);  // zero stays zero
}

TEST(Fnv1a64, KnownValues) {
    EXPECT_EQ(common::fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(common::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(common::fnv1a64("abc"), 0xe71fa2190541574bull);
    // The second argument continues an earlier hash, so a text can be hashed in pieces.
    EXPECT_EQ(common::fnv1a64("c", common::fnv1a64("ab")), common::fnv1a64("abc"));
    // The explicit lengths keep the NUL byte, which would otherwise end the text.
    EXPECT_EQ(common::fnv1a64(std::string_view("\xFF\x00", 2)), common::fnv1a64(std::string_view("\0", 1), common::fnv1a64("\xFF")));
    // Also proves that the hash can be computed at compile time.
    static_assert(common::fnv1a64("abc") == 0xe71fa2190541574bull);
}

}  // namespace
