/*
 * Recognises Unicode white space and trims it from either end of UTF-8 text, decoding one code
 * point at a time. The trims return views, so the caller's text must outlive the result.
 * Ill-formed bytes count as text, and trimming stops at them.
 */
#include "common/unicode_space.hpp"

#include "common/utf8.hpp"

namespace common {

bool is_white_space(char32_t cp) noexcept {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decode_utf8_at(text, i);
        if (!step.valid || !is_white_space(step.code_point)) break;
        i += step.length;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) noexcept {
    std::size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last code point (at most 4 bytes).
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const Utf8Step step = decode_utf8_at(text, start);
        // The length test catches stray continuation bytes: in C2 A0 80 the step back reaches C2,
        // whose sequence ends one byte before `end`, so nothing is trimmed.
        if (!step.valid || start + step.length != end || !is_white_space(step.code_point)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

}  // namespace common
