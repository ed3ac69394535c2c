#include "quorvane/online/text.hpp"

#include "common/unicode_space.hpp"
#include "common/utf8.hpp"

namespace quorvane::online {

std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < text.size() && count < n) {
    pos += common::decode_utf8_at(text, pos).length;
    ++count;
  }
  return std::string(text.substr(0, pos));
}

std::string strip_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto step = common::decode_utf8_at(text, pos);
    const char32_t c = step.code_point;
    const bool control = c < 32 || (c >= 127 && c <= 159);
    if (!control) out.append(text.substr(pos, step.length));
    pos += step.length;
  }
  return out;
}

bool is_blank(std::string_view text) { return common::trim(text).empty(); }

}  // namespace quorvane::online
