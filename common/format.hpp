#pragma once
// Text formatting with the std::format syntax (g++ 12's library has no
// <format>), with the game's own rules for floats without a type letter:
// "{:.N}" is N decimals in fixed notation (not std::format's general form),
// "{}" the shortest digits that read back to the same value in plain
// notation (1.0 -> "1", 1e-7 -> "0.0000001"), and NaN is written "NaN".
//
//   common::format("{} m", 12)              -> "12 m"
//   common::format("{:.1}", 2.25)           -> "2.2" (ties to even on the exact value)
//   common::format("{:+.1}", 0.5)           -> "+0.5"
//   common::format("{:+.2f}", 0.5)          -> "+0.50"
//   common::format("{:02}:{:02}", 7, 5)     -> "07:05"
//   common::format("{:016x}", h)            -> 16 lower-case hexadecimal digits
//   common::format("{:>8}|{:<4}|{:^5}", ...) alignment with an optional fill
//   common::format("{:.{}f}", v, n)         nested width and precision
//
// Replacement fields: {} or {N}, then an optional ":" and the standard
// format field [[fill]align][sign][#][0][width][.precision][type].
// Types: integers d x X b B o c; floats f F e E g G a A (as std::format),
// or none (above); strings s;
// bool as "true"/"false" (or as an integer with an integer type); char as
// itself. A malformed format string is a programming error and aborts with
// the source location.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace common {

namespace detail {

struct FormatArg {
    enum class Kind { Bool, Char, Signed, Unsigned, Float, Double, String };
    Kind kind;
    union {
        bool b;
        char c;
        long long i;
        unsigned long long u;
        float f;
        double d;
        std::string_view s;
    };

    FormatArg(bool v) : kind(Kind::Bool), b(v) {}
    FormatArg(char v) : kind(Kind::Char), c(v) {}
    template <std::signed_integral T>
        requires(!std::same_as<T, char>)
    FormatArg(T v) : kind(Kind::Signed), i(v) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T v) : kind(Kind::Unsigned), u(v) {}
    FormatArg(float v) : kind(Kind::Float), f(v) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(const char* v) : kind(Kind::String), s(v) {}
    FormatArg(std::string_view v) : kind(Kind::String), s(v) {}
    FormatArg(const std::string& v) : kind(Kind::String), s(v) {}
};

void vformat_to(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count);

}  // namespace detail

template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    std::string out;
    if constexpr (sizeof...(Args) == 0) {
        detail::vformat_to(out, fmt, nullptr, 0);
    } else {
        const detail::FormatArg list[] = {detail::FormatArg(args)...};
        detail::vformat_to(out, fmt, list, sizeof...(Args));
    }
    return out;
}

// Appends to `out` instead of returning a new text.
template <typename... Args>
void format_to(std::string& out, std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        detail::vformat_to(out, fmt, nullptr, 0);
    } else {
        const detail::FormatArg list[] = {detail::FormatArg(args)...};
        detail::vformat_to(out, fmt, list, sizeof...(Args));
    }
}

}  // namespace common
