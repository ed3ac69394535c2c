#pragma once
// Rounding rules that recur across the game and the course generator.

namespace common {

// Nearest integer, halves away from zero (0.5 -> 1, -2.5 -> -3). NaN and
// infinities are returned unchanged.
double round_half_away(double v) noexcept;

// Nearest integer, exact halves to the even neighbour (0.5 -> 0, 2.5 -> 2,
// -1.5 -> -2). Independent of the floating-point rounding mode.
double round_half_even(double v) noexcept;

// Nearest hundredth, halves away from zero: round(v * 100) / 100
// (0.125 -> 0.13, -0.005 -> -0.01).
double round_hundredth(double v) noexcept;

}  // namespace common
