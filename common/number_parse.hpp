#pragma once
// Strict number reading from text. Nothing is trimmed: callers that accept
// surrounding blanks trim first (common::trim).

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>

namespace common {

// Decimal floating-point text: an optional "+" or "-", then either digits
// with an optional decimal point (digits may be missing on one side of the
// point, not on both) and an optional exponent ("e" or "E", an optional
// sign, at least one digit), or one of the words "inf", "infinity", "nan"
// in any case. No hexadecimal form, no blanks, no digit separators, no
// comma. The value is the correctly rounded one; magnitudes too large give
// an infinity and too small a zero of the same sign.
std::optional<double> parse_float(std::string_view text) noexcept;

// Same syntax, rounded once to single precision.
std::optional<float> parse_float32(std::string_view text) noexcept;

namespace detail {
template <std::integral T>
std::optional<T> parse_integer(std::string_view text, bool minus_allowed) noexcept {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (minus_allowed && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Accumulate in the widest type of the same signedness with overflow checks.
    T value{};
    for (char c : text) {
        const T digit = static_cast<T>(c - '0');
        if (__builtin_mul_overflow(value, T{10}, &value)) return std::nullopt;
        if (negative) {
            if (__builtin_sub_overflow(value, digit, &value)) return std::nullopt;
        } else {
            if (__builtin_add_overflow(value, digit, &value)) return std::nullopt;
        }
    }
    return value;
}
}  // namespace detail

// Unsigned decimal: an optional single "+", then one or more digits 0-9 and
// nothing else; a value that does not fit T does not read.
template <std::unsigned_integral T>
std::optional<T> parse_uint(std::string_view text) noexcept {
    return detail::parse_integer<T>(text, false);
}

// Signed decimal: an optional single "+" or "-", then one or more digits.
template <std::signed_integral T>
std::optional<T> parse_int(std::string_view text) noexcept {
    return detail::parse_integer<T>(text, true);
}

}  // namespace common
