// Small text helpers of the online session: cutting texts to a number of
// characters (never inside a multi-byte character) and removing control
// characters from texts that peers send.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::online {

// The first `n` characters (code points) of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n);

// The text without its control characters (code points below 32 and from
// 127 to 159).
std::string strip_controls(std::string_view text);

// True when the text is empty or made of white space only.
bool is_blank(std::string_view text);

}  // namespace quorvane::online
