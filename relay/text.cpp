/*
 * Filters and cuts text in one pass over its UTF-8 steps, stopping once enough characters are
 * kept.
 */
#include "relay/text.hpp"

#include "common/utf8.hpp"

namespace relay {

std::string keep_first_chars(std::string_view s, std::size_t n) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < s.size() && kept < n;) {
    const common::Utf8Step step = common::decode_utf8_at(s, i);
    const char32_t c = step.code_point;
    if (!(c <= 0x1F || (c >= 0x7F && c <= 0x9F))) {
      out.append(s.substr(i, step.length));
      ++kept;
    }
    // Dropped characters advance too, without counting: a, U+0001, b with n = 2 gives "ab".
    i += step.length;
  }
  return out;
}

}  // namespace relay
