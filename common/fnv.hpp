#pragma once
// FNV-1a, 64-bit.

#include <cstdint>
#include <string_view>

namespace common {

inline constexpr std::uint64_t fnv1a64_offset_basis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv1a64_prime = 0x100000001b3ull;

// For each byte: h ^= byte; h *= prime. Pass an earlier result as `h` to
// hash data that arrives in pieces.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t h = fnv1a64_offset_basis) noexcept {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= fnv1a64_prime;
    }
    return h;
}

}  // namespace common
