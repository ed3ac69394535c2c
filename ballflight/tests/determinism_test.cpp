// Online peers replay each other's shots: the same launch over the same
// ground must give the same bits on every build and every machine. These
// fingerprints change only when the model's arithmetic changes (an edit of
// the model, fused multiply-add contraction, fast-math, a different libm).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ballflight/clubs.hpp"
#include "ballflight/simulate.hpp"

namespace {

using namespace ballflight;

std::uint64_t fnv(std::uint64_t h, double d) {
    unsigned char b[8];
    std::memcpy(b, &d, 8);
    for (unsigned char c : b) h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

std::uint64_t fingerprint(const SimResult& r) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const auto& p : r.trajectory) {
        h = fnv(h, p.time);
        h = fnv(h, p.x);
        h = fnv(h, p.y);
        h = fnv(h, p.z);
        h = fnv(h, p.phase);
    }
    return h;
}

TEST(Determinism, RepeatedRunsAreBitIdentical) {
    const Environment air = make_environment(250, 22, 0.6);
    const FlatTerrain ground;
    const Launch hook{70, 12, -2, 3200, -12};
    const auto first = fingerprint(simulate_shot({}, {1, 2, 0}, hook, air, ground, std::nullopt, SimOptions{}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fingerprint(simulate_shot({}, {1, 2, 0}, hook, air, ground, std::nullopt, SimOptions{})), first);
    }
}

TEST(Determinism, GoldenFingerprints) {
    const Environment air{};
    const FlatTerrain ground;
    const SimResult dr = simulate_shot({}, {0, 1, 0}, default_launches()[0].launch, air, ground, std::nullopt, SimOptions{});
    const SimResult i7 = simulate_shot({}, {0, 1, 0}, default_launches()[6].launch, air, ground, std::nullopt, SimOptions{});
    const SimResult putt = simulate_roll({}, {0, 1, 0}, 2.5, air, standard_flat_ground(putt_green_sample(10)),
                                         CupTarget{0, 6, 0, 0.054}, SimOptions{});
    EXPECT_EQ(fingerprint(dr), 0x07e4d8b2e5b787a4u) << std::hex << fingerprint(dr);
    EXPECT_EQ(fingerprint(i7), 0x9882bb1f8f1d26afu) << std::hex << fingerprint(i7);
    EXPECT_EQ(fingerprint(putt), 0x7ced9d9fb40e690du) << std::hex << fingerprint(putt);
}

}  // namespace
