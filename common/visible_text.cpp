#include "common/visible_text.hpp"

#include "common/unicode_space.hpp"
#include "common/utf8.hpp"

namespace common {

bool is_hidden_char(char32_t c) noexcept {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x061C || c == 0xFEFF) return true;
    if (c >= 0x200B && c <= 0x200F) return true;  // zero-width space, joiners, direction marks
    if (c >= 0x2028 && c <= 0x202E) return true;  // line, paragraph separators; embeddings, overrides
    return c == 0x2060 || (c >= 0x2066 && c <= 0x2069);  // word joiner; isolates
}

std::string keep_first_chars(std::string_view s, std::size_t n) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.size() && kept < n;) {
        const Utf8Step step = decode_utf8_at(s, i);
        if (!is_hidden_char(step.code_point)) {
            out.append(s.substr(i, step.length));
            ++kept;
        }
        i += step.length;
    }
    return out;
}

std::string clean_name(std::string_view text, std::size_t n) {
    // Hidden characters go first: a zero-width space between two blanks
    // would otherwise keep them from being trimmed.
    const std::string visible = keep_first_chars(text, std::string::npos);
    return std::string(trim_end(keep_first_chars(trim(visible), n)));
}

}  // namespace common
