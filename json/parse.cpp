/*
 * Reads JSON text in a single forward pass with one cursor, `i_`, either building a `Value` tree
 * or only checking the syntax. `parse_value` and the array and object readers call each other,
 * with a depth limit, while `skip_value` walks the same grammar with its own stack and no limit.
 * Both share the string, number and literal readers, which store nothing when given a null output.
 * Every reader returns false on failure, after filling `error_`, and callers pass that straight
 * up.
 */
#include "json/parse.hpp"

#include "common/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace json {

namespace {

// The choice depends on what was due when the input ended: "[1" lacks a comma or bracket and
// reports a list, while "[1," lacks an element and reports a value.
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";

// Bytes a string can hold as they are (no quote, no backslash, no control, ASCII).
struct PlainTable {
    bool plain[256];
    // Worked out at compile time, so the string loop needs one lookup per byte. 0x7f counts as
    // plain, since only bytes below 0x20 are refused as control characters.
    constexpr PlainTable() : plain() {
        for (int c = 0; c < 256; ++c) plain[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
};
constexpr PlainTable plain_bytes{};

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside the digit range, so `read_hex4` can test for a bad digit by sign alone.
    return -1;
}

// Length of the valid UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0.
std::size_t utf8_sequence(const unsigned char* s, std::size_t i, std::size_t n) {
    unsigned char c = s[i];
    // Checks the bound before reading, so a sequence cut off by the end of the text counts as
    // invalid. E2 82 AC gives 3, but E2 82 at the very end gives 0.
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        unsigned char c1 = s[i + 1];
        if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
        if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        unsigned char c1 = s[i + 1];
        if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
        if (c == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    // Reached by stray continuation bytes 0x80 to 0xBF, by C0 and C1, which could only start
    // overlong forms, and by F5 and above, which lie beyond Unicode.
    return 0;
}

// Length of the maximal invalid prefix to replace by one U+FFFD (at least 1).
std::size_t utf8_invalid_run(const unsigned char* s, std::size_t i, std::size_t n) {
    unsigned char c = s[i];
    std::size_t want = 0;
    if (c >= 0xC2 && c <= 0xDF) want = 2;
    else if (c >= 0xE0 && c <= 0xEF) want = 3;
    else if (c >= 0xF0 && c <= 0xF4) want = 4;
    // A byte that cannot start a sequence is replaced on its own.
    if (want == 0) return 1;
    std::size_t k = 1;
    while (k < want && i + k < n) {
        unsigned char ck = s[i + k];
        unsigned char lo = 0x80, hi = 0xBF;
        // Only the first continuation byte has a narrower range, with the same bounds as in
        // `utf8_sequence`. For E0 80 the 80 is below A0, so the run is 1 and the 80 is then
        // handled as a stray byte.
        if (k == 1) {
            if (c == 0xE0) lo = 0xA0;
            else if (c == 0xED) hi = 0x9F;
            else if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;
        }
        if (ck < lo || ck > hi) break;
        ++k;
    }
    // At least 1, so the caller moves forward. E2 82 41 gives 2: the 41 does not continue the
    // sequence and is kept as an ordinary letter.
    return k;
}

bool key_listed(const std::vector<std::string>& list, std::string_view key) {
    for (const std::string& k : list)
        if (k == key) return true;
    return false;
}

// Values keep 32-bit offsets in which `no_offset` is reserved. Larger positions stop one below it,
// so a far value still counts as having a place, though no longer an exact one.
std::uint32_t clamp_offset(std::size_t i) {
    return i >= no_offset ? no_offset - 1 : static_cast<std::uint32_t>(i);
}

// Holds the state of one run over one text. The cursor moves forward only and is not reset, so a
// parser serves for one document. It keeps a view of the text and a reference to the options, and
// both must outlive it.
class Parser {
public:
    Parser(std::string_view text, const ParseOptions& options)
        : s_(reinterpret_cast<const unsigned char*>(text.data())), n_(text.size()), opt_(options) {
        // A limit of 0 becomes 1, which permits scalars only, and anything above 1024 becomes
        // 1024. This bounds the recursion whatever the caller asks for, and the size of the hint
        // table with it.
        limit_ = std::clamp<std::size_t>(options.recursion_limit, 1, 1024);
        hints_.resize(limit_);
    }

    Result<Value> parse_document() {
        Value v;
        skip_ws();
        if (!parse_value(v, 0)) return std::unexpected(std::move(error_));
        // Whitespace may follow the value, but nothing else: "1 2" fails at the 2, with column 3.
        skip_ws();
        if (i_ < n_) {
            fail_peek("trailing characters");
            return std::unexpected(std::move(error_));
        }
        return v;
    }

    std::optional<Error> validate_document() {
        skip_ws();
        // Uses the scan instead of `parse_value`, so no tree is built and nesting depth is not a
        // reason to fail. Repeated keys are not looked at either.
        if (!skip_value()) return std::move(error_);
        skip_ws();
        if (i_ < n_) {
            fail_peek("trailing characters");
            return std::move(error_);
        }
        return std::nullopt;
    }

private:
    // ---- errors ----
    // At the current position (bytes consumed so far).
    bool fail_here(std::string_view message) { return fail_at(message, i_); }
    // At the character about to be read (as if it had been consumed).
    bool fail_peek(std::string_view message) { return fail_at(message, std::min(n_, i_ + 1)); }
    // Returns false so that callers can report and leave in one statement. The position is found
    // by scanning the text from its start, which happens once, because the first error ends the
    // parse.
    bool fail_at(std::string_view message, std::size_t offset) {
        error_.message = std::string(message);
        error_.offset = offset;
        Position p = position_of(std::string_view(reinterpret_cast<const char*>(s_), n_), offset);
        error_.line = p.line;
        error_.column = p.column;
        return false;
    }

    void skip_ws() {
        while (i_ < n_) {
            unsigned char c = s_[i_];
            // These four are the only whitespace JSON has; a form feed or a comment ends the
            // skipping and is reported by whichever reader comes next.
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++i_;
            else break;
        }
    }

    // The caller has already consumed the first letter, and `rest` is what must follow. A wrong
    // byte is consumed before the error is placed: "trxe" fails at column 3, on the x.
    bool parse_ident(const char* rest) {
        for (; *rest; ++rest) {
            if (i_ >= n_) return fail_here(eof_value);
            if (s_[i_] != static_cast<unsigned char>(*rest)) {
                ++i_;
                return fail_here("expected ident");
            }
            ++i_;
        }
        return true;
    }

    // ---- values ----
    bool parse_value(Value& out, std::size_t depth) {
        if (i_ >= n_) return fail_peek(eof_value);
        // Taken after the caller has skipped whitespace, so `begin` is the value's own first byte.
        std::size_t start = i_;
        out.begin = clamp_offset(start);
        unsigned char c = s_[i_];
        bool ok;
        switch (c) {
            case '"': {
                std::string str;
                ok = parse_string(&str);
                if (ok) out.data = std::move(str);
                break;
            }
            case '{':
                ok = parse_object(out, depth);
                break;
            case '[':
                ok = parse_array(out, depth);
                break;
            case 't':
                ++i_;
                ok = parse_ident("rue");
                if (ok) out.data = true;
                break;
            case 'f':
                ++i_;
                ok = parse_ident("alse");
                if (ok) out.data = false;
                break;
            case 'n':
                // Nothing is stored for null, so `out` has to arrive freshly constructed, as it
                // does from each caller.
                ++i_;
                ok = parse_ident("ull");
                break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) ok = parse_number(&out);
                else return fail_peek("expected value");
        }
        // Set before any whitespace is skipped, so `end` lies just past the value's last byte. On
        // failure it is set too, but the value is then discarded.
        out.end = clamp_offset(i_);
        return ok;
    }

    bool enter(std::size_t depth) {
        // `depth` counts the containers already open. With a limit of 128 the check fails at depth
        // 127, so 127 may be nested. It must come before `hint_for`, whose table has `limit_`
        // entries.
        if (depth + 1 >= limit_) return fail_peek("recursion limit exceeded");
        return true;
    }

    bool parse_array(Value& out, std::size_t depth) {
        if (!enter(depth)) return false;
        ++i_;  // '['
        Array a;
        // Held by reference because it is read now and written once the elements are known.
        // Elements use the slots of deeper levels and leave this one alone. An empty array returns
        // early and keeps the old hint.
        std::uint32_t& hint = hint_for(depth).array;
        if (hint) a.reserve(hint);
        skip_ws();
        if (i_ >= n_) return fail_peek(eof_list);
        if (s_[i_] == ']') {
            ++i_;
            out.data = std::move(a);
            return true;
        }
        for (;;) {
            // The element is created first and filled in place. The reference stays valid because
            // `a` does not grow until `parse_value` has returned.
            a.emplace_back();
            if (!parse_value(a.back(), depth + 1)) return false;
            skip_ws();
            if (i_ >= n_) return fail_peek(eof_list);
            unsigned char c = s_[i_];
            if (c == ']') {
                ++i_;
                break;
            }
            if (c != ',') return fail_peek("expected `,` or `]`");
            ++i_;
            // The next byte is examined right after the comma so that "[1,]" is reported as a
            // trailing comma at column 4, and not as a missing value.
            skip_ws();
            if (i_ >= n_) return fail_peek(eof_value);
            if (s_[i_] == ']') return fail_peek("trailing comma");
        }
        hint = static_cast<std::uint32_t>(std::min<std::size_t>(a.size(), max_hint));
        out.data = std::move(a);
        return true;
    }

    bool parse_object(Value& out, std::size_t depth) {
        if (!enter(depth)) return false;
        // The lists of raw and wanted members apply to the outermost object alone; a nested object
        // with the same key is read in the normal way.
        const bool top = depth == 0;
        ++i_;  // '{'
        Object o;
        std::uint32_t& hint = hint_for(depth).object;
        if (hint) o.reserve(hint);
        skip_ws();
        if (i_ >= n_) return fail_peek(eof_object);
        if (s_[i_] == '}') {
            ++i_;
            out.data = std::move(o);
            return true;
        }
        std::string key;
        for (;;) {
            // at a key
            if (s_[i_] != '"') return fail_peek("key must be a string");
            key.clear();
            if (!parse_string(&key)) return false;
            // Recorded before whitespace is skipped, so it points just past the closing quote of
            // the key.
            std::uint32_t key_end = clamp_offset(i_);
            skip_ws();
            if (i_ >= n_) return fail_peek(eof_object);
            if (s_[i_] != ':') return fail_peek("expected `:`");
            ++i_;
            skip_ws();

            bool raw = top && !opt_.raw_members.empty() && key_listed(opt_.raw_members, key);
            // Raw comes first: a key in `raw_members` is kept even if `only_members` lacks it. If
            // `only_members` is unset nothing is dropped, while an empty list drops everything
            // that is not raw.
            bool dropped = top && !raw && opt_.only_members && !key_listed(*opt_.only_members, key);
            if (raw || dropped) {
                if (i_ >= n_) return fail_peek(eof_value);
                std::size_t vstart = i_;
                // Dropped values are still checked in full, so a syntax error inside one fails the
                // whole parse. The nesting limit does not apply to them.
                if (!skip_value()) return false;
                if (raw) {
                    // `skip_value` stops right after the value, so the slice is the exact source
                    // text without the whitespace around it.
                    Value v(Raw{std::string(reinterpret_cast<const char*>(s_) + vstart, i_ - vstart)});
                    v.begin = clamp_offset(vstart);
                    v.end = clamp_offset(i_);
                    add_member(o, std::move(key), std::move(v), key_end);
                    key = std::string();
                }
            } else if (opt_.duplicates == DuplicateKeys::last_wins) {
                // Read into a separate value because it may have to replace that of an earlier
                // member.
                Value v;
                if (!parse_value(v, depth + 1)) return false;
                add_member(o, std::move(key), std::move(v), key_end);
                key = std::string();
            } else {
                // Repeated keys are kept as separate members in this mode, so a later step can
                // still see them. Building in place saves moving the value.
                o.emplace_back();
                Member& m = o.back();
                m.key = std::move(key);
                key = std::string();
                m.key_end = key_end;
                if (!parse_value(m.value, depth + 1)) return false;
            }

            skip_ws();
            if (i_ >= n_) return fail_peek(eof_object);
            unsigned char c = s_[i_];
            if (c == '}') {
                ++i_;
                break;
            }
            if (c != ',') return fail_peek("expected `,` or `}`");
            ++i_;
            skip_ws();
            if (i_ >= n_) return fail_peek(eof_value);
            if (s_[i_] == '}') return fail_peek("trailing comma");
        }
        // Counts the members kept, not those in the text, since that is what the next object at
        // this depth will probably hold.
        hint = static_cast<std::uint32_t>(std::min<std::size_t>(o.size(), max_hint));
        // The order is by bytes, so "Z" comes before "a". The sort is stable, so members with
        // equal keys stay in source order.
        if (opt_.sort_keys)
            std::stable_sort(o.begin(), o.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
        out.data = std::move(o);
        return true;
    }

    void add_member(Object& o, std::string&& key, Value&& v, std::uint32_t key_end) {
        if (opt_.duplicates == DuplicateKeys::last_wins) {
            for (Member& m : o) {
                if (m.key == key) {
                    // The value is replaced, but the member keeps its first place and its first
                    // `key_end`: {"a":1,"b":2,"a":3} becomes a=3, b=2.
                    m.value = std::move(v);
                    return;
                }
            }
        }
        o.emplace_back();
        o.back().key = std::move(key);
        o.back().value = std::move(v);
        o.back().key_end = key_end;
    }

    // ---- strings ----
    // At the opening quote. With out == nullptr the string is only checked.
    bool parse_string(std::string* out) {
        ++i_;
        // `run` marks the first byte not yet copied. Bytes that need no change are only passed
        // over and then appended in one piece. For `ab\ncd`, "ab" is appended at the backslash,
        // the newline by `parse_escape`, and "cd" at the closing quote.
        std::size_t run = i_;
        for (;;) {
            while (i_ < n_ && plain_bytes.plain[s_[i_]]) ++i_;
            if (i_ >= n_) return fail_here(eof_string);
            unsigned char c = s_[i_];
            if (c == '"') {
                if (out) out->append(reinterpret_cast<const char*>(s_) + run, i_ - run);
                ++i_;
                return true;
            }
            if (c == '\\') {
                if (out) out->append(reinterpret_cast<const char*>(s_) + run, i_ - run);
                ++i_;
                if (!parse_escape(out)) return false;
                // The next run starts after the whole escape, so its source characters are not
                // copied as well.
                run = i_;
                continue;
            }
            // What remains here is either a control byte or one from 0x80 up, since plain bytes,
            // quote and backslash have been dealt with.
            if (c < 0x20) {
                ++i_;
                return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            }
            // c >= 0x80: UTF-8 sequence
            std::size_t len = utf8_sequence(s_, i_, n_);
            // A valid sequence stays part of the current run and is copied with it later.
            if (len) {
                i_ += len;
                continue;
            }
            if (!opt_.lossy_utf8) {
                ++i_;
                return fail_here("invalid unicode code point");
            }
            // The run before the bad bytes must be appended first to keep the order; the three
            // bytes added after it are U+FFFD in UTF-8.
            if (out) {
                out->append(reinterpret_cast<const char*>(s_) + run, i_ - run);
                out->append("\xEF\xBF\xBD");
            }
            // The cursor moves even when nothing is stored, otherwise the loop would meet the same
            // byte again.
            i_ += utf8_invalid_run(s_, i_, n_);
            run = i_;
        }
    }

    // Four hex digits after "\u".
    bool read_hex4(std::uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            if (i_ >= n_) return fail_here(eof_string);
            int d = hex_digit(s_[i_]);
            // The byte is consumed before it is judged, so the error's column includes the wrong
            // character.
            ++i_;
            if (d < 0) return fail_here("unexpected end of hex escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // After the backslash.
    bool parse_escape(std::string* out) {
        if (i_ >= n_) return fail_here(eof_string);
        unsigned char c = s_[i_++];
        char plain = 0;
        switch (c) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                std::uint32_t cp;
                if (!read_hex4(cp)) return false;
                // A trailing surrogate may only come second in a pair, so one found here has no
                // partner.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("invalid unicode code point");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (i_ >= n_) return fail_here(eof_string);
                    if (s_[i_] != '\\') return fail_here("lone leading surrogate in hex escape");
                    if (i_ + 1 >= n_) return fail_here(eof_string);
                    if (s_[i_ + 1] != 'u') return fail_here("lone leading surrogate in hex escape");
                    i_ += 2;
                    std::uint32_t lo;
                    if (!read_hex4(lo)) return false;
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                if (out) common::append_utf8(*out, static_cast<char32_t>(cp));
                return true;
            }
            default:
                return fail_here("invalid escape");
        }
        if (out) out->push_back(plain);
        return true;
    }

    // ---- numbers ----
    // At '-' or a digit. With out == nullptr the number is only checked.
    bool parse_number(Value* out) {
        // The text is first checked against the JSON grammar while the integer part is gathered in
        // `mant`. Only if the result cannot be kept as an integer is the same stretch of text,
        // from `start`, converted to a double.
        std::size_t start = i_;
        bool negative = false;
        if (s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        if (i_ >= n_) return fail_here("invalid number");
        unsigned char c = s_[i_];
        std::uint64_t mant = 0;
        bool overflow = false;
        if (c == '0') {
            ++i_;
            // A zero may not be followed by another digit: "01" fails at the 1.
            if (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') return fail_peek("invalid number");
        } else if (c >= '1' && c <= '9') {
            while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') {
                unsigned d = s_[i_] - '0';
                if (!overflow) {
                    // Tests whether `mant * 10 + d` would exceed 64 bits without computing it.
                    // With mant 1844674407370955161, a 5 still fits and gives the maximum, while a
                    // 6 sets `overflow`. The remaining digits are then only passed over.
                    if (mant > (UINT64_MAX - d) / 10) overflow = true;
                    else mant = mant * 10 + d;
                }
                ++i_;
            }
        } else {
            ++i_;
            return fail_here("invalid number");
        }
        // An integer too large for 64 bits is not an error; it becomes a double and may lose
        // digits.
        bool is_float = overflow;
        if (i_ < n_ && s_[i_] == '.') {
            is_float = true;
            ++i_;
            std::size_t digits = i_;
            while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            // At least one digit must follow the point. "1." at the end of the text counts as
            // input cut short, while "1.x" is an invalid number.
            if (i_ == digits) {
                if (i_ >= n_) return fail_peek(eof_value);
                return fail_peek("invalid number");
            }
        }
        if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
            is_float = true;
            ++i_;
            if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= n_) return fail_here("invalid number");
            if (s_[i_] < '0' || s_[i_] > '9') {
                ++i_;
                return fail_here("invalid number");
            }
            while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        }
        if (!is_float && negative && mant == 0) is_float = true;  // "-0" is the float -0.0
        // The lowest signed value has a magnitude one above INT64_MAX, so -9223372036854775808
        // stays an integer and -9223372036854775809 becomes a double.
        if (!is_float && negative && mant > static_cast<std::uint64_t>(INT64_MAX) + 1) is_float = true;

        if (!is_float) {
            if (out) {
                // Subtracting in unsigned arithmetic wraps without overflow, and the cast gives
                // the negative number, even for the lowest one, whose magnitude does not fit a
                // signed type. Non-negative integers are stored unsigned, so the signed kind holds
                // only negative ones.
                if (negative) out->data = static_cast<std::int64_t>(0 - mant);
                else out->data = mant;
            }
            return true;
        }
        const char* b = reinterpret_cast<const char*>(s_) + start;
        const char* e = reinterpret_cast<const char*>(s_) + i_;
        double d = 0;
        auto res = std::from_chars(b, e, d);
        // `from_chars` reports too large and too small alike and leaves `d` unchanged, so the size
        // is judged from the text. 1e400 gives 401 and is an error; 1e-400 gives -399 and becomes
        // zero, with the sign kept.
        if (res.ec == std::errc::result_out_of_range) {
            if (magnitude_exponent(b, e) > 0) return fail_here("number out of range");
            d = negative ? -0.0 : 0.0;
        } else if (res.ec != std::errc() || res.ptr != e) {
            return fail_here("invalid number");
        }
        if (out) out->data = d;
        return true;
    }

    // Rough decimal exponent of a number text: > 0 for huge values, <= 0 for tiny ones.
    static long magnitude_exponent(const char* b, const char* e) {
        const char* p = b;
        if (*p == '-') ++p;
        long lead = 0;  // position of the first non-zero digit relative to the point
        bool seen_point = false, seen_digit = false;
        long int_digits = 0, frac_zeros = 0;
        for (; p < e && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                seen_point = true;
                continue;
            }
            // Leading zeros are not significant, but those after the point move the first digit
            // down: 0.001e5 has two of them, so the result is -2 + 5 = 3.
            if (!seen_digit && *p == '0') {
                if (seen_point) ++frac_zeros;
                continue;
            }
            seen_digit = true;
            if (!seen_point) ++int_digits;
        }
        lead = int_digits > 0 ? int_digits : -frac_zeros;
        long exp = 0;
        if (p < e) {
            ++p;
            bool neg = false;
            if (*p == '+' || *p == '-') neg = *p++ == '-';
            for (; p < e; ++p) {
                // Stops growing once it reaches 100000000, so a very long exponent cannot overflow
                // `long`, and its sign still decides the outcome.
                if (exp < 100000000) exp = exp * 10 + (*p - '0');
            }
            if (neg) exp = -exp;
        }
        return lead + exp;
    }

    // ---- checking without building, no nesting limit ----
    bool skip_value() {
        // Takes the place of recursion, so deep nesting costs one byte per level here and no call
        // stack. For {"a":[1]} both brackets are pushed, the 1 is read, then `]` and `}` pop them
        // and the stack is empty.
        std::string stack;  // '[' or '{' per open container
        for (;;) {
            // at a value
            if (i_ >= n_) return fail_peek(eof_value);
            unsigned char c = s_[i_];
            switch (c) {
                case '"':
                    if (!parse_string(nullptr)) return false;
                    break;
                case 't':
                    ++i_;
                    if (!parse_ident("rue")) return false;
                    break;
                case 'f':
                    ++i_;
                    if (!parse_ident("alse")) return false;
                    break;
                case 'n':
                    ++i_;
                    if (!parse_ident("ull")) return false;
                    break;
                case '[':
                    ++i_;
                    skip_ws();
                    if (i_ >= n_) return fail_peek(eof_list);
                    // An empty container is complete already and is never pushed. This `break`
                    // leaves the switch for the loop that follows a value, while `continue` below
                    // goes on to read the first element.
                    if (s_[i_] == ']') {
                        ++i_;
                        break;
                    }
                    stack.push_back('[');
                    continue;
                case '{':
                    ++i_;
                    skip_ws();
                    if (i_ >= n_) return fail_peek(eof_object);
                    if (s_[i_] == '}') {
                        ++i_;
                        break;
                    }
                    stack.push_back('{');
                    // The outer loop expects to stand at a value, so the key and colon are passed
                    // over first.
                    if (!skip_key()) return false;
                    continue;
                default:
                    if (c == '-' || (c >= '0' && c <= '9')) {
                        if (!parse_number(nullptr)) return false;
                    } else {
                        return fail_peek("expected value");
                    }
            }
            // after a complete value: close containers or move to the next element
            for (;;) {
                // Returns before skipping whitespace, so the cursor is just past the value; the
                // slice taken for raw members relies on this.
                if (stack.empty()) return true;
                skip_ws();
                bool object = stack.back() == '{';
                if (i_ >= n_) return fail_peek(object ? eof_object : eof_list);
                unsigned char d = s_[i_];
                // The closing bracket has to match the innermost open container, so "[1}" is
                // refused. After a pop the loop runs again, because the closed container is itself
                // a complete value of the one around it.
                if (d == (object ? '}' : ']')) {
                    ++i_;
                    stack.pop_back();
                    continue;
                }
                if (d != ',') return fail_peek(object ? "expected `,` or `}`" : "expected `,` or `]`");
                ++i_;
                skip_ws();
                if (i_ >= n_) return fail_peek(eof_value);
                if (s_[i_] == (object ? '}' : ']')) return fail_peek("trailing comma");
                if (object && !skip_key()) return false;
                // Leaves the inner loop only, with the cursor at the next value.
                break;
            }
        }
    }

    // At a key inside an object being skipped; leaves the reader at its value.
    bool skip_key() {
        // Callers have checked that a byte is left. On success the cursor may stand at the end of
        // the text, which `skip_value` tests before it reads on.
        if (s_[i_] != '"') return fail_peek("key must be a string");
        if (!parse_string(nullptr)) return false;
        skip_ws();
        if (i_ >= n_) return fail_peek(eof_object);
        if (s_[i_] != ':') return fail_peek("expected `:`");
        ++i_;
        skip_ws();
        return true;
    }

    // Containers at one depth tend to have the size of the previous one
    // there (records of a list): reserve that much up front.
    struct Hint {
        // Arrays and objects are counted apart, since both can occur at the same depth with quite
        // different sizes.
        std::uint32_t array = 0;
        std::uint32_t object = 0;
    };
    // Limits what one large container makes the later ones reserve: after an array of 1000
    // elements the next at that depth reserves 64 and grows from there if needed.
    static constexpr std::size_t max_hint = 64;
    // Sized once to the nesting limit, so references stay valid.
    Hint& hint_for(std::size_t depth) { return hints_[depth]; }

    std::vector<Hint> hints_;
    // Unsigned, so that bytes from 0x80 up compare as such and can index the table of plain bytes.
    // The text is not owned and need not end in a zero byte; each read is guarded by `n_`.
    const unsigned char* s_;
    std::size_t n_;
    std::size_t i_ = 0;
    const ParseOptions& opt_;
    std::size_t limit_ = 128;
    Error error_;
};

}  // namespace

Result<Value> parse(std::string_view text, const ParseOptions& options) {
    Parser p(text, options);
    return p.parse_document();
}

std::optional<Error> validate(std::string_view text) {
    // Needs a name and must be declared before the parser, which keeps a reference to it.
    ParseOptions options;
    Parser p(text, options);
    return p.validate_document();
}

}  // namespace json
