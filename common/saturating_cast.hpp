#pragma once
// Float -> integer conversions that never invoke undefined behaviour:
// the value is truncated toward zero, NaN gives 0 and anything outside the
// target's range gives the nearest end of that range.

#include <cmath>
#include <concepts>
#include <limits>

namespace common {

template <std::integral T>
constexpr T saturating_cast(double v) noexcept {
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    if (v != v) return T{0};
    // (double)hi may be rounded up (2^63 for i64, 2^64 for u64); every value
    // between hi and that bound truncates to hi anyway.
    if (v >= static_cast<double>(hi)) return hi;
    if (v <= static_cast<double>(lo)) return lo;
    return static_cast<T>(v);
}

template <std::integral T>
constexpr T saturating_cast(float v) noexcept {
    return saturating_cast<T>(static_cast<double>(v));
}

// Round half away from zero, then saturate (NaN gives 0).
template <std::integral T>
T saturating_round(double v) noexcept {
    return saturating_cast<T>(std::round(v));
}

template <std::integral T>
T saturating_round(float v) noexcept {
    return saturating_cast<T>(std::round(static_cast<double>(v)));
}

}  // namespace common
