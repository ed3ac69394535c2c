#pragma once
// The one error type of the JSON library, for syntax errors and for record
// mapping errors alike. Its texts are fixed (they reach players and peers):
//   "missing field `day`", "invalid type: null, expected f64",
//   "EOF while parsing a value", ...
// followed, when the error comes from reading text, by " at line L column C"
// (L from 1, C the number of bytes of that line already read).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

struct Error {
    std::string message;       // the description alone, e.g. "trailing characters"
    std::size_t line = 0;      // from 1; 0 when the error has no position
    std::size_t column = 0;    // bytes of that line already read
    // Byte offset in the source text where the reader stood; set by the
    // parser and by record readers working on parsed values. `locate` turns
    // it into line and column.
    std::optional<std::size_t> offset;

    bool has_position() const { return line != 0; }
    // message, then " at line L column C" when the error has a position.
    std::string text() const;

    friend bool operator==(const Error&, const Error&) = default;
};
using ParseError = Error;

template <class T>
using Result = std::expected<T, Error>;

// Fills line and column of `e` from its offset in `source` (the text the
// value was parsed from). Does nothing when the error carries no offset.
void locate(Error& e, std::string_view source);
// Line and column of a byte offset: line from 1, column = bytes since the
// line's start.
struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};
Position position_of(std::string_view source, std::size_t offset);

// ---- Building the fixed texts -------------------------------------------------

// How an offending value is named inside "invalid type" and "invalid value":
// "null", "boolean `true`", "integer `5`", "floating point `3.0`",
// "string \"abc\"" (quoted with escapes), "sequence", "map".
std::string describe(const Value& v);
// Float text used in error descriptions: shortest digits, positional (no
// exponent), ".0" added when there is no decimal point ("3.0", "1e30" gives
// "1000000000000000000000000000000.0").
std::string display_float(double d);
// A string quoted as in error descriptions: "\"a\\\"b\"".
std::string debug_quote(std::string_view s);

// "invalid type: <describe(found)>, expected <expected>". Placed after a
// scalar, or at the opening bracket of an array or object.
Error invalid_type(const Value& found, std::string_view expected);
// Same with the found part given as text (e.g. "unit variant").
Error invalid_type(std::string_view found, std::string_view expected, std::optional<std::size_t> offset);
// "invalid value: <describe(found)>, expected <expected>", placed after the value.
Error invalid_value(const Value& found, std::string_view expected);
// "invalid length <n>, expected <expected>", placed after the closing bracket of `at`.
Error invalid_length(std::size_t n, std::string_view expected, const Value& at);
// "missing field `<key>`", placed after the closing brace of `object`.
Error missing_field(std::string_view key, const Value& object);
// "duplicate field `<key>`", placed after the repeated key.
Error duplicate_field(const Member& repeated);
// "unknown variant `<text>`, expected one of `a`, `b`, `c`" (`a` alone for one
// name, "`a` or `b`" for two), placed at `offset`.
Error unknown_variant(std::string_view text, std::span<const std::string_view> names,
                      std::optional<std::size_t> offset);
// "trailing characters", placed at the first character of `extra` (an element
// beyond the last field or coordinate).
Error trailing_characters(const Value& extra);
// Any other text, at an optional offset.
Error custom(std::string message, std::optional<std::size_t> offset = std::nullopt);

// Offsets used for placing errors (no_offset gives none).
std::optional<std::size_t> offset_after(const Value& v);  // just past the value
std::optional<std::size_t> offset_at(const Value& v);     // at its first character
std::optional<std::size_t> offset_peek(const Value& v);   // one past its first character

}  // namespace json
