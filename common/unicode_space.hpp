#pragma once
// White space by the Unicode White_Space property, and trimming of UTF-8 text.

#include <string_view>

namespace common {

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t code_point) noexcept;

// The text without leading and/or trailing white space (views into `text`).
std::string_view trim(std::string_view text) noexcept;
std::string_view trim_start(std::string_view text) noexcept;
std::string_view trim_end(std::string_view text) noexcept;

}  // namespace common
