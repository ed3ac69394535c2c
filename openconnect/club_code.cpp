/*
 * Turns padded text into a club index. ClubCode::parse strips white space from both ends, one
 * UTF-8 character at a time, with two helpers that return byte lengths, then upper-cases the
 * remaining pair and takes its position in CLUB_CODE_TEXTS as the index.
 */
#include "openconnect/club_code.hpp"

namespace openconnect {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length in bytes of the white-space character at the front of `s`, 0 if none.
std::size_t leading_space(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    auto cont = [&](std::size_t i) { return static_cast<unsigned char>(s[i]) & 0x3F; };
    if ((b0 & 0xE0) == 0xC0 && s.size() >= 2) {
        // Bytes C2 A0 give (2 << 6) | 0x20 = 0xA0, the no-break space.
        return is_white_space(((b0 & 0x1F) << 6) | cont(1)) ? 2 : 0;
    }
    if ((b0 & 0xF0) == 0xE0 && s.size() >= 3) {
        return is_white_space(((b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2)) ? 3 : 0;
    }
    // No listed white space needs four bytes, so longer or cut-off sequences count as text.
    return 0;
}

// Length in bytes of the white-space character at the back of `s`, 0 if none.
std::size_t trailing_space(std::string_view s) {
    if (s.empty()) return 0;
    if (static_cast<unsigned char>(s.back()) < 0x80) return leading_space(s.substr(s.size() - 1));
    // Steps back to a lead byte: in E2 80 89 the last two bytes start with a continuation byte,
    // the last three decode to U+2009.
    for (std::size_t n = 2; n <= 3 && n <= s.size(); ++n) {
        const auto tail = s.substr(s.size() - n);
        if ((static_cast<unsigned char>(tail[0]) & 0xC0) != 0x80) {
            return leading_space(tail) == n ? n : 0;
        }
    }
    return 0;
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<ClubCode> ClubCode::parse(std::string_view text) {
    for (std::size_t n; (n = leading_space(text)) != 0;) text.remove_prefix(n);
    for (std::size_t n; (n = trailing_space(text)) != 0;) text.remove_suffix(n);
    // Counts bytes, so one two-byte letter passes here but matches no table entry.
    if (text.size() != 2) return std::nullopt;
    const char a = ascii_upper(text[0]);
    const char b = ascii_upper(text[1]);
    for (std::size_t i = 0; i < COUNT; ++i) {
        if (CLUB_CODE_TEXTS[i][0] == a && CLUB_CODE_TEXTS[i][1] == b) {
            return ClubCode{static_cast<std::uint8_t>(i)};
        }
    }
    return std::nullopt;
}

}  // namespace openconnect
