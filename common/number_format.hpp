#pragma once
// Named forms of the number texts. "{:.N}", "{:+.N}", "{}" and "{:02}" inside
// longer texts are written with common::format (common/format.hpp), which
// gives the same results; the JSON float form is only here.

#include <string>

namespace common {

// Fixed notation with `decimals` digits after the point, rounded from the
// exact binary value to the nearest, exact ties to even (0.125 -> "0.12",
// 2.5 with 0 decimals -> "2"). Non-finite values give "NaN", "inf", "-inf".
// Negative values keep their minus sign even when they round to zero
// (-0.04 with 1 decimal -> "-0.0").
std::string format_fixed(double v, int decimals);
std::string format_fixed(float v, int decimals);

// As format_fixed with an explicit "+" on non-negative values ("+1.5",
// "+0.0", "-0.3", "+inf"); NaN gives "NaN".
std::string format_fixed_signed(double v, int decimals);
std::string format_fixed_signed(float v, int decimals);

// Shortest digits that read back to the same value, in plain notation,
// never an exponent, no fraction for whole values: 1.0 -> "1", 0.5 ->
// "0.5", 1e-7 -> "0.0000001", -0.0 -> "-0". A float is shortened for
// 32 bits (0.3f -> "0.3"). Non-finite: "NaN", "inf", "-inf".
std::string format_plain(double v);
std::string format_plain(float v);

// Shortest digits that read back to the same value, in the JSON writer's
// form: plain notation for magnitudes from 1e-5 up to below 1e16, whole
// values with ".0" (10.0, -0.0); otherwise exponent notation with a
// lower-case e, no plus sign and no leading zeros (1e-7, 2.5e16).
// Non-finite: "NaN", "inf", "-inf".
std::string format_shortest(double v);
std::string format_shortest(float v);

}  // namespace common
