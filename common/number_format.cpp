/*
 * Turns floating-point numbers into text. The fixed, signed and plain forms pass a format string
 * to common::format, with a negative decimal count raised to 0. The shortest form is built here by
 * one template for both precisions: it takes digits and exponent from std::to_chars, then places
 * the decimal point itself.
 */
#include "common/number_format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include "common/format.hpp"

namespace common {
namespace {

// Text of a non-finite value, or empty for a finite one.
std::string_view non_finite_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    return {};
}

template <typename F>
std::string shortest(F v) {
    // Has to come first: the text of these values has no exponent part, which the split at 'e'
    // below counts on.
    if (auto t = non_finite_text(v); !t.empty()) return std::string(t);
    std::string out;
    // signbit also catches -0.0, which a comparison with zero would miss; the digits below then
    // come from the absolute value.
    if (std::signbit(v)) out.push_back('-');
    if (v == 0) {
        out += "0.0";
        return out;
    }
    // Shortest digits d1.d2...dn and exponent e: |v| = d1.d2...dn x 10^e.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view sci(buf, r.ptr);
    const std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // std::from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exponent);
    const int n = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // 2.5e16 has point 17 and takes the exponent form; 1e-5 has point -4 and is written 0.00001 by
    // the next branch.
    if (point > 16 || point <= -5) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out += common::format("e{}", exponent);
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        // 1200 has digits "12" and point 4, so two zeros are added before the ".0".
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace

std::string format_fixed(double v, int decimals) { return common::format("{:.{}}", v, decimals < 0 ? 0 : decimals); }
std::string format_fixed(float v, int decimals) { return common::format("{:.{}}", v, decimals < 0 ? 0 : decimals); }
std::string format_fixed_signed(double v, int decimals) {
    return common::format("{:+.{}}", v, decimals < 0 ? 0 : decimals);
}
std::string format_fixed_signed(float v, int decimals) {
    return common::format("{:+.{}}", v, decimals < 0 ? 0 : decimals);
}

std::string format_plain(double v) { return common::format("{}", v); }
std::string format_plain(float v) { return common::format("{}", v); }

std::string format_shortest(double v) { return shortest(v); }
std::string format_shortest(float v) { return shortest(v); }

}  // namespace common
