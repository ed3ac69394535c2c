#pragma once
// UTF-8 decoding and encoding on std::string / std::string_view.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

inline constexpr char32_t replacement_char = U'\uFFFD';

// One step of decoding at byte `pos` (pos < s.size()). A valid sequence
// gives its code point and length. An invalid one gives valid = false,
// code point U+FFFD and, as length, its maximal subpart: the longest start
// of a well-formed sequence found there, at least one byte.
struct Utf8Step {
    char32_t code_point;
    std::size_t length;
    bool valid;
};
Utf8Step decode_utf8_at(std::string_view s, std::size_t pos) noexcept;

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes as valid UTF-8, each maximal subpart of an ill-formed sequence
// replaced by one U+FFFD ("a\xF0\x9F\x98b" -> "a\uFFFDb", "\xC0\xAF" -> two).
std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Number of code points (each ill-formed subpart counts as one).
std::size_t utf8_char_count(std::string_view s) noexcept;

}  // namespace common
