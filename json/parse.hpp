#pragma once
// The JSON reader: text to Value, with the exact syntax error texts and
// positions. The whole text must hold one value with only blanks (space, tab,
// line feed, carriage return) around it; no byte-order mark is skipped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"

namespace json {

enum class DuplicateKeys : std::uint8_t {
    // Every member is kept in text order, repeats included; record readers
    // refuse a repeated field name ("duplicate field `x`") and ignore repeated
    // unknown keys. The default: this is what the file and message formats need.
    keep_all,
    // A repeated key keeps only its last value (a map as launch monitors use it).
    last_wins,
};

struct ParseOptions {
    // Arrays and objects nested this many levels deep (the top level counting
    // as the first) fail with "recursion limit exceeded". Clamped to 1..1024.
    std::size_t recursion_limit = 128;
    DuplicateKeys duplicates = DuplicateKeys::keep_all;
    // Objects get their members sorted in byte order of the keys (stable:
    // repeats keep their text order). With last_wins this gives a sorted map.
    bool sort_keys = false;
    // Invalid UTF-8 inside strings becomes U+FFFD instead of failing with
    // "invalid unicode code point".
    bool lossy_utf8 = false;
    // Members of the top-level object whose key is listed here are kept as Raw:
    // their exact text, checked to be well-formed JSON with no nesting limit.
    std::vector<std::string> raw_members;
    // When set, members of the top-level object whose key is not listed are
    // checked to be well-formed JSON (no nesting limit) and left out of the
    // value. Lets a reader take a few keys out of a message without building
    // or depth-limiting the rest.
    std::optional<std::vector<std::string>> only_members;
};

// Parses the whole text. Errors carry their message, offset, line and column.
Result<Value> parse(std::string_view text, const ParseOptions& options = {});

// Checks that the text is one well-formed JSON value (blanks around it
// allowed), without building it and without nesting limit.
std::optional<Error> validate(std::string_view text);

}  // namespace json
