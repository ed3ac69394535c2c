#pragma once
// Cleaning of short texts that came from someone else (a peer's name, a room
// name, a device name, a chat line) before they are shown or compared:
// characters that draw nothing but change how the rest reads are dropped, so
// that two names that look the same are the same.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Characters that such a text never keeps:
// - control characters U+0000-U+001F and U+007F-U+009F;
// - bidirectional controls U+061C, U+200E, U+200F, U+202A-U+202E and
//   U+2066-U+2069 (they can turn the text after them around, "evil" + U+202E
//   shows as something else);
// - zero-width characters U+200B-U+200D, U+2060 and U+FEFF (byte order mark);
// - the line and paragraph separators U+2028 and U+2029.
bool is_hidden_char(char32_t code_point) noexcept;

// Drops every hidden character, then keeps the first `n` characters (code
// points) of what remains. `text` is valid UTF-8.
std::string keep_first_chars(std::string_view text, std::size_t n);

// A name as it is kept and shown: hidden characters dropped, white space
// trimmed from both ends, then its first `n` characters (trimmed again at the
// end). Empty when nothing visible is left: callers refuse such a name.
std::string clean_name(std::string_view text, std::size_t n);

}  // namespace common
