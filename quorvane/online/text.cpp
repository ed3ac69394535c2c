/*
 * Cuts texts by decoded characters and leaves cleaning to the shared helpers; is_blank asks for
 * one cleaned character and checks whether any came back.
 */
#include "quorvane/online/text.hpp"

#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "common/visible_text.hpp"

namespace quorvane::online {

std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  std::size_t count = 0;
  // With n = 2, "éab" advances 2 bytes, then 1, and yields "éa".
  while (pos < text.size() && count < n) {
    pos += common::decode_utf8_at(text, pos).length;
    ++count;
  }
  return std::string(text.substr(0, pos));
}

std::string clean_text(std::string_view text, std::size_t n) { return common::keep_first_chars(text, n); }

std::string clean_name(std::string_view text, std::size_t n) { return common::clean_name(text, n); }

bool is_blank(std::string_view text) { return common::clean_name(text, 1).empty(); }

}  // namespace quorvane::online
