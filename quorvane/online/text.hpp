// Small text helpers of the online session: cutting texts to a number of
// characters (never inside a multi-byte character) and cleaning the texts
// that peers and the relay send before they are shown or logged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::online {

// The first `n` characters (code points) of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n);

// A text received from the network (a chat line, a label): the control and
// other hidden characters out, then its first `n` characters.
std::string clean_text(std::string_view text, std::size_t n);

// A name (of a player, a peer or a room), typed here or received, cleaned as
// the relay cleans names: hidden characters out, trimmed, its first `n`
// characters. Empty when nothing visible is left; such a name is refused.
std::string clean_name(std::string_view text, std::size_t n);

// True when nothing visible is left of the text once cleaned as a name.
bool is_blank(std::string_view text);

}  // namespace quorvane::online
