#pragma once
// Lower-casing of UTF-8 text: full Unicode mapping, and ASCII-only helpers.

#include <string>
#include <string_view>

namespace common {

// Full Unicode lower-casing ("ÉLEVÉ" -> "élevé", "ΣΟΦΟΣ" -> "σοφος" with
// the final-sigma rule, "İ" -> "i̇"). Bytes that are not well-formed UTF-8
// are copied unchanged.
std::string to_lower(std::string_view text);

// Lower-case form of one code point where it is a single code point
// (U+0130 gives "i"); other code points are returned unchanged.
char32_t to_lower(char32_t code_point) noexcept;

// Unicode properties used by the final-sigma rule.
bool is_cased(char32_t code_point) noexcept;
bool is_case_ignorable(char32_t code_point) noexcept;

// A-Z to a-z only; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Equal length and equal bytes once A-Z and a-z are taken as equal.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;

}  // namespace common
