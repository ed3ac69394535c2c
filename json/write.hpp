#pragma once
// JSON writers. Strings escape only '"', '\\' and control characters
// (\b \f \n \r \t, others as \u00xx with lower-case hex); every other
// character is written as its UTF-8 bytes. Floats take the shortest text that
// reads back to the same value, always with a fraction or an exponent
// ("10.0", "0.065", "1e-7", "2.5e16"); a value that is not finite is written
// null. Raw values are copied byte for byte. No writer ends with a line break.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

enum class KeyOrder : std::uint8_t {
    declared,  // members in the order the object holds them
    sorted,    // members in byte order of their keys (stable for repeats)
};

// Indented layout: two spaces per level, "key": value, one member or element
// per line, "{}" and "[]" for empty containers, no final line break.
std::string write_pretty(const Value& v, KeyOrder order = KeyOrder::declared);
// Compact layout: the same tokens with no whitespace at all.
std::string write_compact(const Value& v, KeyOrder order = KeyOrder::declared);

void append_pretty(std::string& out, const Value& v, KeyOrder order = KeyOrder::declared);
void append_compact(std::string& out, const Value& v, KeyOrder order = KeyOrder::declared);

// Token writers, for formats printed straight from records (no Value built).
void append_string(std::string& out, std::string_view s);  // quoted and escaped
void append_double(std::string& out, double d);            // shortest f64 form, or null
void append_float(std::string& out, float f);              // shortest f32 form, or null
void append_integer(std::string& out, std::int64_t i);
void append_unsigned(std::string& out, std::uint64_t u);

// The float forms alone ("null" when not finite).
std::string format_double(double d);
std::string format_float(float f);

}  // namespace json
