// The relay's rule for names: control characters out, then a length cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace relay {

// Drops every control character (U+0000-U+001F, U+007F-U+009F), then keeps
// the first `n` characters (Unicode scalar values) of what remains. `text` is
// valid UTF-8.
std::string keep_first_chars(std::string_view text, std::size_t n);

}  // namespace relay
