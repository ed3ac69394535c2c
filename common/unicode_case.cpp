/*
 * Lower-cases UTF-8 text by walking it one code point at a time and looking up non-ASCII letters
 * in sorted tables of ranges. The string form of to_lower handles by itself the two cases that a
 * lookup of one code point can't express: U+0130, which becomes two code points, and capital
 * sigma, whose small form depends on its neighbours. The lookups are binary searches, so the
 * tables must stay sorted and free of overlaps. The ASCII helpers use neither tables nor decoding.
 */
#include "common/unicode_case.hpp"

#include <algorithm>

#include "common/case_tables.hpp"
#include "common/utf8.hpp"

namespace common {
namespace {

using detail::CodeRange;

bool in_ranges(const CodeRange* ranges, std::size_t count, char32_t cp) {
    const CodeRange* end = ranges + count;
    // First range whose last code point is >= cp.
    const CodeRange* it =
        std::lower_bound(ranges, end, cp, [](const CodeRange& r, char32_t c) { return r.last < c; });
    // The search only ensures that cp is not past the range's end; cp may still lie in the gap
    // before it.
    return it != end && it->first <= cp;
}

constexpr char32_t capital_sigma = U'\u03A3';

// Final sigma: preceded by a cased letter (case-ignorable characters
// skipped) and not followed by one (likewise skipped).
bool is_final_sigma(std::string_view text, std::size_t at, std::size_t len) {
    // Backward: decode code points ending before `at`.
    bool cased_before = false;
    std::size_t i = at;
    while (i > 0) {
        std::size_t start = i - 1;
        while (start > 0 && i - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        Utf8Step step = decode_utf8_at(text, start);
        // The decoded sequence must end exactly at i. In C3 A9 80 the step back from the end
        // reaches C3, but its sequence is two bytes long, not three, so the last byte is a stray
        // one.
        if (!step.valid || start + step.length != i) {
            // A broken sequence: treat its last byte as a non-letter.
            break;
        }
        if (is_case_ignorable(step.code_point)) {
            i = start;
            continue;
        }
        cased_before = is_cased(step.code_point);
        break;
    }
    if (!cased_before) return false;
    std::size_t j = at + len;
    while (j < text.size()) {
        const Utf8Step step = decode_utf8_at(text, j);
        // Broken bytes after the sigma end the word just as the end of the text does.
        if (!step.valid) return true;
        if (is_case_ignorable(step.code_point)) {
            j += step.length;
            continue;
        }
        return !is_cased(step.code_point);
    }
    return true;
}

}  // namespace

char32_t to_lower(char32_t cp) noexcept {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp == U'\u0130') return U'i';
    const auto* runs = detail::lower_runs;
    const auto* end = runs + detail::lower_runs_count;
    const auto* it = std::lower_bound(runs, end, cp,
                                      [](const detail::LowerRun& r, char32_t c) { return r.last < c; });
    if (it == end || it->first > cp) return cp;
    // A run may map only some of its code points. With first 0x100 and stride 2, 0x102 is at
    // offset 2 and is mapped, while 0x101 is at offset 1 and comes back unchanged.
    if ((cp - it->first) % static_cast<char32_t>(it->stride) != 0) return cp;
    return static_cast<char32_t>(static_cast<std::int64_t>(cp) + it->delta);
}

bool is_cased(char32_t cp) noexcept {
    return in_ranges(detail::cased_ranges, detail::cased_ranges_count, cp);
}

bool is_case_ignorable(char32_t cp) noexcept {
    return in_ranges(detail::case_ignorable_ranges, detail::case_ignorable_ranges_count, cp);
}

std::string to_lower(std::string_view text) {
    std::string out;
    // Only a first guess: the result can be longer, since U+0130 takes two bytes and its
    // lower-case form three.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back((b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : static_cast<char>(b));
            ++i;
            continue;
        }
        const Utf8Step step = decode_utf8_at(text, i);
        if (!step.valid) {
            out.append(text.substr(i, step.length));
        } else if (step.code_point == U'\u0130') {
            out += "i\xCC\x87";  // i followed by a combining dot above
        } else if (step.code_point == capital_sigma) {
            append_utf8(out, is_final_sigma(text, i, step.length) ? U'\u03C2' : U'\u03C3');
        } else {
            append_utf8(out, to_lower(step.code_point));
        }
        i += step.length;
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    // Changing ASCII case keeps the length, so different sizes can't match; this also keeps b[i]
    // in bounds below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace common
