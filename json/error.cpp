/*
 * Builds the JSON error messages and works out where in the source text they belong. Functions
 * such as `invalid_type` name the offending value through `describe`, take a byte offset from the
 * value's recorded bounds and hand both to `custom`, which leaves line and column at 0. `locate`
 * later turns that offset into line and column by way of `position_of`, so it has to run before
 * `text` if the position is to show.
 */
#include "json/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "json/parse.hpp"

namespace json {

namespace {
std::string hex_escape(unsigned c) {
    static const char* digits = "0123456789abcdef";
    std::string s = "\\u{";
    if (c >= 16) s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
    s += "}";
    return s;
}
}  // namespace

std::string Error::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Position position_of(std::string_view source, std::size_t offset) {
    // An offset past the end is treated as the end of the text, which also keeps the loop inside
    // `source`.
    if (offset > source.size()) offset = source.size();
    std::size_t line_start = 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++lines;
            line_start = i + 1;
        }
    }
    return Position{lines, offset - line_start};
}

void locate(Error& e, std::string_view source) {
    if (!e.offset) return;
    Position p = position_of(source, *e.offset);
    e.line = p.line;
    e.column = p.column;
}

std::string display_float(double d) {
    // NaN and infinities have no digits or exponent to take apart below, so they must leave here.
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, `to_chars` writes the fewest digits that read back as the same double.
    // The scientific form always has an exponent, so the digits and the place of the point can be
    // separated in one way for all sizes.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // sci: [-]d[.ddd]e(+|-)XX
    std::string out;
    std::size_t pos = 0;
    if (sci[0] == '-') {
        out.push_back('-');
        pos = 1;
    }
    std::size_t epos = sci.find('e');
    std::string digits;
    for (std::size_t i = pos; i < epos; ++i)
        if (sci[i] != '.') digits.push_back(sci[i]);
    int exp = 0;
    // `from_chars` accepts a minus sign but not a plus sign, so a '+' is stepped over first.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    // value = 0.digits * 10^(exp+1); point after (exp+1) digits
    long point = static_cast<long>(exp) + 1;
    long n = static_cast<long>(digits.size());
    // Three cases by where the point falls. 0.05 is "5e-02": point -1, so one zero goes between
    // "0." and "5". 1e30 has one digit and point 31, so 30 zeros and ".0" follow. 1234.5 has
    // digits 12345 and point 4, so the digits are split after the fourth.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::string debug_quote(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The byte is made unsigned so that the comparisons with 0x7f and 0xC2 also hold where
        // plain `char` is signed.
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += hex_escape(c);
                } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
                    // C1 control characters are not printable either.
                    out += hex_escape(static_cast<unsigned char>(s[i + 1]));
                    ++i;
                } else {
                    // Other bytes of multi-byte characters pass through one at a time, so the
                    // UTF-8 text stays as it was.
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string describe(const Value& v) {
    switch (v.kind()) {
        case Kind::null: return "null";
        case Kind::boolean: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Kind::signed_integer: return "integer `" + std::to_string(v.as_i64()) + "`";
        case Kind::unsigned_integer: return "integer `" + std::to_string(v.as_u64()) + "`";
        case Kind::floating: return "floating point `" + display_float(std::get<double>(v.data)) + "`";
        case Kind::string: return "string " + debug_quote(v.as_string());
        case Kind::array: return "sequence";
        case Kind::object: return "map";
        // Raw text is parsed again so that the message names what it holds: raw text `5` is
        // described as "integer `5`". The text may be nested deeper than even this limit allows,
        // since raw members are only checked by a scan without one; the parse then fails and the
        // general name is used.
        case Kind::raw: {
            ParseOptions options;
            options.recursion_limit = 1024;
            auto inner = parse(v.as_raw().text, options);
            if (inner) return describe(*inner);
            return "raw value";
        }
    }
    return "value";
}

std::optional<std::size_t> offset_after(const Value& v) {
    // `no_offset` marks a value without a recorded place in a text; the error then carries no
    // offset and `locate` leaves it alone.
    if (v.end == no_offset) return std::nullopt;
    return v.end;
}

std::optional<std::size_t> offset_at(const Value& v) {
    if (v.begin == no_offset) return std::nullopt;
    return v.begin;
}

std::optional<std::size_t> offset_peek(const Value& v) {
    if (v.begin == no_offset) return std::nullopt;
    // Counts the first character as already read, the same convention as `fail_peek` in the
    // parser, so errors from both sides point to the same column.
    return std::size_t{v.begin} + 1;
}

Error custom(std::string message, std::optional<std::size_t> offset) {
    Error e;
    e.message = std::move(message);
    e.offset = offset;
    return e;
}

Error invalid_type(const Value& found, std::string_view expected) {
    // The recorded end of a container is past its closing bracket, possibly many lines on, so
    // containers use their beginning instead.
    bool container = found.is_array() || found.is_object();
    return custom("invalid type: " + describe(found) + ", expected " + std::string(expected),
                  container ? offset_at(found) : offset_after(found));
}

Error invalid_type(std::string_view found, std::string_view expected, std::optional<std::size_t> offset) {
    return custom("invalid type: " + std::string(found) + ", expected " + std::string(expected), offset);
}

Error invalid_value(const Value& found, std::string_view expected) {
    return custom("invalid value: " + describe(found) + ", expected " + std::string(expected), offset_after(found));
}

Error invalid_length(std::size_t n, std::string_view expected, const Value& at) {
    return custom("invalid length " + std::to_string(n) + ", expected " + std::string(expected), offset_after(at));
}

Error missing_field(std::string_view key, const Value& object) {
    return custom("missing field `" + std::string(key) + "`", offset_after(object));
}

Error duplicate_field(const Member& repeated) {
    std::optional<std::size_t> off;
    if (repeated.key_end != no_offset) off = repeated.key_end;
    return custom("duplicate field `" + repeated.key + "`", off);
}

Error unknown_variant(std::string_view text, std::span<const std::string_view> names,
                      std::optional<std::size_t> offset) {
    // The text ends in a comma and space because each branch below continues the same sentence,
    // even the one for an empty list.
    std::string m = "unknown variant `" + std::string(text) + "`, ";
    if (names.empty()) {
        m += "there are no variants";
    } else if (names.size() == 1) {
        m += "expected `" + std::string(names[0]) + "`";
    } else if (names.size() == 2) {
        m += "expected `" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else {
        m += "expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) m += ", ";
            m += "`" + std::string(names[i]) + "`";
        }
    }
    return custom(std::move(m), offset);
}

Error trailing_characters(const Value& extra) { return custom("trailing characters", offset_peek(extra)); }

}  // namespace json
