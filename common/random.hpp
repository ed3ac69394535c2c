#pragma once
// Small seeded random generators. All arithmetic wraps modulo 2^64 (2^32).

#include <cstdint>

namespace common {

// The golden-ratio increment of SplitMix64.
inline constexpr std::uint64_t golden_gamma = 0x9E3779B97F4A7C15ull;
// The output multiplier of xorshift64*.
inline constexpr std::uint64_t xorshift64star_multiplier = 0x2545F4914F6CDD1Dull;

// The SplitMix64 output function: z ^= z >> 30; z *= 0xBF58476D1CE4E5B9;
// z ^= z >> 27; z *= 0x94D049BB133111EB; z ^= z >> 31.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) noexcept {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draw k of an indexed stream from base b: mix(b + k * gamma).
constexpr std::uint64_t splitmix64_draw(std::uint64_t base, std::uint64_t k) noexcept {
    return splitmix64_mix(base + k * golden_gamma);
}

// Uniform number in [0, 1) from the top 24 bits: (x >> 40) * 2^-24.
// Exact in single precision as well.
constexpr double unit_from_top24(std::uint64_t x) noexcept {
    return static_cast<double>(x >> 40) * 0x1p-24;
}

// Uniform number in [0, 1) from the top 53 bits: (x >> 11) * 2^-53.
constexpr double unit_from_top53(std::uint64_t x) noexcept {
    return static_cast<double>(x >> 11) * 0x1p-53;
}

// Sequential SplitMix64: each draw adds gamma to the state and returns the
// mix of the new state.
struct SplitMix64 {
    std::uint64_t state = 0;

    constexpr std::uint64_t next_u64() noexcept {
        state += golden_gamma;
        return splitmix64_mix(state);
    }
    // (next >> 40) * 2^-24, in [0, 1).
    constexpr double next_unit24() noexcept { return unit_from_top24(next_u64()); }
};

// xorshift64*: x ^= x >> 12; x ^= x << 25; x ^= x >> 27; the state becomes
// x and the output is x * 0x2545F4914F6CDD1D. A zero state stays zero:
// seed through one of the functions below.
struct Xorshift64Star {
    std::uint64_t state = 0;

    constexpr std::uint64_t next_u64() noexcept {
        std::uint64_t x = state;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        state = x;
        return x * xorshift64star_multiplier;
    }
    // ((output) >> 11) * 2^-53, in [0, 1).
    constexpr double next_unit() noexcept { return unit_from_top53(next_u64()); }
};

// Seeding by the SplitMix64 finaliser: z = seed + gamma; a zero z gives the
// state 0x2545F4914F6CDD1D, any other the mix of z (never zero).
constexpr std::uint64_t seed_by_splitmix(std::uint64_t seed) noexcept {
    const std::uint64_t z = seed + golden_gamma;
    return z == 0 ? xorshift64star_multiplier : splitmix64_mix(z);
}

// Seeding by multiplication: seed * gamma with its lowest bit set (never zero).
constexpr std::uint64_t seed_by_golden_odd(std::uint64_t seed) noexcept {
    return (seed * golden_gamma) | 1u;
}

// xorshift on 64 bits with shifts 13, 7, 17 (x ^= x << 13; x ^= x >> 7;
// x ^= x << 17). A non-zero state never becomes zero.
struct Xorshift64 {
    std::uint64_t state = 1;

    constexpr std::uint64_t next_u64() noexcept {
        std::uint64_t x = state;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        state = x;
        return x;
    }
    // (x >> 40) / 2^24 in single precision, in [0, 1).
    constexpr float next_unit_f32() noexcept {
        return static_cast<float>(next_u64() >> 40) * 0x1p-24f;
    }
};

// xorshift on 32 bits with shifts 13, 17, 5 (s ^= s << 13; s ^= s >> 17;
// s ^= s << 5).
struct Xorshift32 {
    std::uint32_t state = 1;

    constexpr std::uint32_t next_u32() noexcept {
        std::uint32_t s = state;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        state = s;
        return s;
    }
    // The output converted to single precision, times 2^-32: in [0, 1]
    // (the conversion may round the largest outputs up to 1).
    constexpr float next_unit_f32() noexcept { return static_cast<float>(next_u32()) * 0x1p-32f; }
};

}  // namespace common
