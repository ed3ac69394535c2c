/*
 * Reads decimal floating-point text into a double or a float through one shared template. The sign
 * is taken off first, the words for infinity and NaN are matched next, and check_decimal validates
 * whatever remains. std::from_chars then converts straight into the target type, so the value is
 * rounded only once. The magnitude found during validation matters only when that conversion
 * reports a result out of range.
 */
#include "common/number_parse.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace common {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only `a` is folded, so `lower_word` must already be in lower case.
bool equals_ignore_case(std::string_view a, std::string_view lower_word) {
    if (a.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != lower_word[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the decimal syntax of `body` (sign already removed). On success
// gives a rough decimal magnitude (the power of ten of the leading digit),
// used to tell overflow from underflow, and whether any digit is non-zero.
struct Shape {
    bool ok = false;
    bool nonzero = false;
    long long magnitude = 0;
};

Shape check_decimal(std::string_view body) {
    Shape shape;
    std::size_t i = 0;
    const std::size_t n = body.size();
    bool seen_nonzero = false;
    long long significant = 0;  // integer digits from the first non-zero one
    std::size_t int_digits = 0;
    while (i < n && is_digit(body[i])) {
        seen_nonzero = seen_nonzero || body[i] != '0';
        if (seen_nonzero) ++significant;
        ++int_digits;
        ++i;
    }
    // Leading zeros do not count: 00123 has three significant digits and magnitude 2.
    long long magnitude = seen_nonzero ? significant - 1 : 0;
    std::size_t frac_digits = 0;
    if (i < n && body[i] == '.') {
        ++i;
        long long pos = 0;
        while (i < n && is_digit(body[i])) {
            ++pos;
            if (!seen_nonzero && body[i] != '0') {
                seen_nonzero = true;
                // The first non-zero digit after the point sets the magnitude: in 0.0012 it is the
                // third, giving -3.
                magnitude = -pos;
            }
            ++frac_digits;
            ++i;
        }
    }
    if (int_digits == 0 && frac_digits == 0) return shape;
    long long exponent = 0;
    if (i < n && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < n && (body[i] == '+' || body[i] == '-')) {
            neg = body[i] == '-';
            ++i;
        }
        if (i >= n || !is_digit(body[i])) return shape;
        while (i < n && is_digit(body[i])) {
            // Growth stops once the exponent reaches a billion, so a long run of digits cannot
            // overflow it; the remaining digits are still consumed to finish the syntax check.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        if (neg) exponent = -exponent;
    }
    if (i != n) return shape;
    shape.ok = true;
    shape.nonzero = seen_nonzero;
    shape.magnitude = magnitude + exponent;
    return shape;
}

template <typename F>
std::optional<F> parse_impl(std::string_view text) noexcept {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    const F sign = negative ? F(-1) : F(1);
    if (equals_ignore_case(body, "inf") || equals_ignore_case(body, "infinity")) {
        return sign * std::numeric_limits<F>::infinity();
    }
    if (equals_ignore_case(body, "nan")) {
        return std::copysign(std::numeric_limits<F>::quiet_NaN(), sign);
    }
    const Shape shape = check_decimal(body);
    if (!shape.ok) return std::nullopt;
    // A zero keeps its sign and ignores its exponent, so "-0e999" gives -0.0 without reaching the
    // conversion.
    if (!shape.nonzero) return sign * F(0);
    F value{};
    const auto [ptr, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // The same error code covers both overflow and underflow, so the magnitude decides: 1e400
        // has 400 and becomes infinity, 1e-400 has -400 and becomes zero.
        value = shape.magnitude > 0 ? std::numeric_limits<F>::infinity() : F(0);
    } else if (ec != std::errc{} || ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    // The sign goes back on last, so it also reaches an infinity or zero chosen above.
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parse_float(std::string_view text) noexcept { return parse_impl<double>(text); }

std::optional<float> parse_float32(std::string_view text) noexcept { return parse_impl<float>(text); }

}  // namespace common
