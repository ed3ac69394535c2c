/*
 * Folds text to plain lower case for comparison and tells letters and numbers from other
 * characters. Folding lower-cases the whole string first, then decodes it one code point at a time
 * and maps accented letters to their base. The letter test answers ASCII directly, then asks the C
 * library in a UTF-8 locale, with a table for the numbers it leaves out, and falls back on coarse
 * ranges when that locale cannot be made.
 */
#include "lindoveau/text.hpp"

#include <locale.h>
#include <wctype.h>

#include "common/unicode_case.hpp"
#include "common/utf8.hpp"

namespace lindoveau::text {

namespace {

// Unicode numbers of the category "other number" above Latin-1 (superscripts,
// subscripts, fractions, circled numbers...), which the C library's classes
// leave out.
constexpr char32_t other_numbers[][2] = {
    {0x9F4, 0x9F9}, {0xB72, 0xB77}, {0xBF0, 0xBF2}, {0xC78, 0xC7E}, {0xD58, 0xD5E}, {0xD70, 0xD78},
    {0xF2A, 0xF33}, {0x1369, 0x137C}, {0x17F0, 0x17F9}, {0x19DA, 0x19DA}, {0x2070, 0x2070},
    {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2150, 0x215F}, {0x2189, 0x2189}, {0x2460, 0x249B},
    {0x24EA, 0x24FF}, {0x2776, 0x2793}, {0x2CFD, 0x2CFD}, {0x3192, 0x3195}, {0x3220, 0x3229},
    {0x3248, 0x324F}, {0x3251, 0x325F}, {0x3280, 0x3289}, {0x32B1, 0x32BF}, {0xA830, 0xA835},
    {0x10107, 0x10133}, {0x10175, 0x10178}, {0x1018A, 0x1018B}, {0x102E1, 0x102FB},
    {0x10320, 0x10323}, {0x10858, 0x1085F}, {0x10879, 0x1087F}, {0x108A7, 0x108AF},
    {0x108FB, 0x108FF}, {0x10916, 0x1091B}, {0x109BC, 0x109BD}, {0x109C0, 0x109CF},
    {0x109D2, 0x109FF}, {0x10A40, 0x10A48}, {0x10A7D, 0x10A7E}, {0x10A9D, 0x10A9F},
    {0x10AEB, 0x10AEF}, {0x10B58, 0x10B5F}, {0x10B78, 0x10B7F}, {0x10BA9, 0x10BAF},
    {0x10CFA, 0x10CFF}, {0x10E60, 0x10E7E}, {0x10F1D, 0x10F26}, {0x10F51, 0x10F54},
    {0x10FC5, 0x10FCB}, {0x11052, 0x11065}, {0x111E1, 0x111F4}, {0x1173A, 0x1173B},
    {0x118EA, 0x118F2}, {0x11C5A, 0x11C6C}, {0x11FC0, 0x11FD4}, {0x16B5B, 0x16B61},
    {0x16E80, 0x16E96}, {0x1D2E0, 0x1D2F3}, {0x1D360, 0x1D378}, {0x1E8C7, 0x1E8CF},
    {0x1EC71, 0x1ECAB}, {0x1ECAD, 0x1ECAF}, {0x1ECB1, 0x1ECB4}, {0x1ED01, 0x1ED2D},
    {0x1ED2F, 0x1ED3D}, {0x1F100, 0x1F10C},
};

// Relies on the ranges being ascending and disjoint, so a new one must be put in its place. U+2075
// falls in the range from U+2074 and is found; U+2071 is past U+2070 but below U+2074, so the
// search ends there.
bool other_number(char32_t c) {
  for (const auto& r : other_numbers) {
    if (c < r[0]) return false;
    if (c <= r[1]) return true;
  }
  return false;
}

}  // namespace

// Only lower-case forms are listed, so a capital such as É would pass unchanged. Letters outside
// the list, such as ñ or ã, are written as they are.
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

// Lower-casing has to come first because push_folded knows no capitals: É becomes é, then e. Bytes
// that are not valid UTF-8 are copied through, so bad input still gives a result.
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
    // The Latin-1 superscripts and fractions are tested by hand because the table starts above
    // them.
    return iswalnum_l(w, utf8) != 0 || (c == 0xb2 || c == 0xb3 || c == 0xb9 || (c >= 0xbc && c <= 0xbe)) ||
           other_number(c);
  }
  // Without that locale: Latin-1 and general punctuation, symbols and
  // spaces are not letters; the rest is taken as letters.
  if (c <= 0xbf) return c == 0xaa || c == 0xb5 || c == 0xba || c == 0xb2 || c == 0xb3 || c == 0xb9 || (c >= 0xbc && c <= 0xbe);
  // The multiplication and division signs, which lie among the accented letters of Latin-1.
  if (c == 0xd7 || c == 0xf7) return false;
  if (c >= 0x2000 && c <= 0x2bff) return false;
  if (c >= 0x3000 && c <= 0x303f) return false;
  return true;
}

}  // namespace lindoveau::text
