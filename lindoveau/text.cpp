#include "lindoveau/text.hpp"

#include <locale.h>
#include <wctype.h>

#include "common/unicode_case.hpp"
#include "common/utf8.hpp"

namespace lindoveau::text {

void push_folded(std::string& out, char32_t c) {
  switch (c) {
    case U'à': case U'á': case U'â': case U'ä': out += 'a'; return;
    case U'ç': out += 'c'; return;
    case U'è': case U'é': case U'ê': case U'ë': out += 'e'; return;
    case U'í': case U'î': case U'ï': out += 'i'; return;
    case U'ó': case U'ô': case U'ö': out += 'o'; return;
    case U'ù': case U'ú': case U'û': case U'ü': out += 'u'; return;
    case U'\u2019': out += '\''; return;
    default: common::append_utf8(out, c);
  }
}

std::string fold_lower(std::string_view text) {
  const std::string lower = common::to_lower(text);
  std::string out;
  out.reserve(lower.size());
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const common::Utf8Step step = common::decode_utf8_at(lower, pos);
    if (step.valid) {
      push_folded(out, step.code_point);
    } else {
      out.append(lower, pos, step.length);  // kept as it was
    }
    pos += step.length;
  }
  return out;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  // The C library's Unicode classes (read-only once made).
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 != static_cast<locale_t>(nullptr)) {
    const auto w = static_cast<wint_t>(c);
    return iswalnum_l(w, utf8) != 0 || (c == 0xb2 || c == 0xb3 || c == 0xb9 || (c >= 0xbc && c <= 0xbe));
  }
  // Without that locale: Latin-1 and general punctuation, symbols and
  // spaces are not letters; the rest is taken as letters.
  if (c <= 0xbf) return c == 0xaa || c == 0xb5 || c == 0xba || c == 0xb2 || c == 0xb3 || c == 0xb9 || (c >= 0xbc && c <= 0xbe);
  if (c == 0xd7 || c == 0xf7) return false;
  if (c >= 0x2000 && c <= 0x2bff) return false;
  if (c >= 0x3000 && c <= 0x303f) return false;
  return true;
}

}  // namespace lindoveau::text
