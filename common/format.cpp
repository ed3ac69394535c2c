/*
 * Expands brace-style format strings at run time, appending to the caller's string. One Parser
 * serves one call: run copies literal text and hands replacement fields to field, which picks the
 * argument, reads its options into a Spec and passes both to write_arg. That chooses a writer by
 * the argument's kind, and the integer, float and text writers all finish in emit, which pads. A
 * malformed string or a mismatched option prints a message and aborts the process, so the caller
 * gets no error to handle.
 */
#include "common/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/utf8.hpp"

namespace common::detail {
namespace {

// Callers rely on this never returning; nested_int, for one, would otherwise go on with an unset
// value. The explicit length is needed because a string_view need not end in a null byte.
[[noreturn]] void bad_format(std::string_view fmt, const char* why) {
    std::fprintf(stderr, "%s:%d: format invalide (%s) : %.*s\n", __FILE__, __LINE__, why,
                 static_cast<int>(fmt.size()), fmt.data());
    std::abort();
}

// The options of one field, preset to what holds when the string gives none. Zero in align and
// type and -1 in precision mean "not given", so a precision of 0 is a real request.
struct Spec {
    char32_t fill = U' ';
    char align = 0;  // '<', '>', '^' or 0 for the type's default
    char sign = '-';
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    char type = 0;
};

class Parser {
public:
    Parser(std::string_view fmt, const FormatArg* args, std::size_t count)
        : fmt_(fmt), args_(args), count_(count) {}

    void run(std::string& out) {
        std::size_t i = 0;
        while (i < fmt_.size()) {
            const char c = fmt_[i];
            if (c == '{') {
                // Doubled braces are tested before a field is opened, so "{{}}" yields "{}" and
                // takes no argument.
                if (i + 1 < fmt_.size() && fmt_[i + 1] == '{') {
                    out.push_back('{');
                    i += 2;
                    continue;
                }
                i = field(out, i + 1);
            } else if (c == '}') {
                if (i + 1 < fmt_.size() && fmt_[i + 1] == '}') {
                    out.push_back('}');
                    i += 2;
                    continue;
                }
                bad_format(fmt_, "'}' seul");
            } else {
                const std::size_t next = fmt_.find_first_of("{}", i);
                const std::size_t end = next == std::string_view::npos ? fmt_.size() : next;
                out.append(fmt_.substr(i, end - i));
                i = end;
            }
        }
    }

private:
    std::string_view fmt_;
    const FormatArg* args_;
    std::size_t count_;
    std::size_t next_auto_ = 0;
    bool used_auto_ = false;
    bool used_manual_ = false;

    // Reads through here are bounds-checked, so a string that ends inside a field, such as "{:5",
    // aborts instead of reading past the end.
    char at(std::size_t i) const {
        if (i >= fmt_.size()) bad_format(fmt_, "champ non fermé");
        return fmt_[i];
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    std::size_t parse_number(std::size_t& i) {
        std::size_t v = 0;
        while (i < fmt_.size() && is_digit(fmt_[i])) {
            v = v * 10 + static_cast<std::size_t>(fmt_[i] - '0');
            // Checked after each digit, so v stays far from overflow however many digits follow,
            // and callers can narrow the result to int.
            if (v > 1'000'000) bad_format(fmt_, "nombre trop grand");
            ++i;
        }
        return v;
    }

    // Argument index at i ("}" or ":" ends an automatic one).
    const FormatArg& arg_ref(std::size_t& i) {
        std::size_t index;
        if (is_digit(at(i))) {
            index = parse_number(i);
            used_manual_ = true;
        } else {
            // Automatic numbers are handed out in reading order, nested fields included: in
            // "{:{}}" the value is argument 0 and its width argument 1.
            index = next_auto_++;
            used_auto_ = true;
        }
        if (used_auto_ && used_manual_) bad_format(fmt_, "numérotation mêlée");
        if (index >= count_) bad_format(fmt_, "argument manquant");
        return args_[index];
    }

    int nested_int(std::size_t& i) {
        // i is just after '{'
        const FormatArg& a = arg_ref(i);
        if (at(i) != '}') bad_format(fmt_, "champ imbriqué");
        ++i;
        long long v;
        if (a.kind == FormatArg::Kind::Signed) {
            v = a.i;
        } else if (a.kind == FormatArg::Kind::Unsigned) {
            v = a.u > 1'000'000 ? 1'000'000 : static_cast<long long>(a.u);
        } else {
            bad_format(fmt_, "largeur ou précision non entière");
        }
        if (v < 0 || v > 1'000'000) bad_format(fmt_, "largeur ou précision hors limites");
        return static_cast<int>(v);
    }

    // Takes i just after the opening brace and returns the position just after the closing one.
    // The value's argument is resolved before its options, which fixes the automatic numbering.
    std::size_t field(std::string& out, std::size_t i) {
        const FormatArg& arg = arg_ref(i);
        Spec spec;
        if (at(i) == ':') {
            ++i;
            parse_spec(i, spec);
        }
        if (at(i) != '}') bad_format(fmt_, "spécification invalide");
        write_arg(out, arg, spec);
        return i + 1;
    }

    static bool is_align(char c) { return c == '<' || c == '>' || c == '^'; }

    void parse_spec(std::size_t& i, Spec& spec) {
        // [[fill]align]: the fill may be any code point but '{' or '}'.
        if (at(i) != '}') {
            const Utf8Step step = decode_utf8_at(fmt_, i);
            const std::size_t after = i + step.length;
            // The character after the first one is examined before the first itself, because a
            // fill may look like an alignment: "{:<>5}" fills with '<' and aligns right, while in
            // "{:<5}" a '5' follows and '<' is the alignment.
            if (after < fmt_.size() && is_align(fmt_[after]) && fmt_[i] != '{' && fmt_[i] != '}') {
                spec.fill = step.code_point;
                spec.align = fmt_[after];
                i = after + 1;
            } else if (is_align(fmt_[i])) {
                spec.align = fmt_[i];
                ++i;
            }
        }
        if (at(i) == '+' || at(i) == '-' || at(i) == ' ') spec.sign = fmt_[i++];
        if (at(i) == '#') {
            spec.alternate = true;
            ++i;
        }
        // Taken before the width, so "05" means zero padding to width 5.
        if (at(i) == '0') {
            spec.zero = true;
            ++i;
        }
        if (at(i) == '{') {
            ++i;
            spec.width = nested_int(i);
        } else if (is_digit(at(i))) {
            spec.width = static_cast<int>(parse_number(i));
        }
        if (at(i) == '.') {
            ++i;
            if (at(i) == '{') {
                ++i;
                spec.precision = nested_int(i);
            } else if (is_digit(at(i))) {
                spec.precision = static_cast<int>(parse_number(i));
            } else {
                bad_format(fmt_, "précision manquante");
            }
        }
        if (at(i) == 'L') ++i;  // locale: ignored, the "C" forms are used
        // One byte is taken unchecked: the writers refuse a type they do not know, and field
        // refuses whatever stands between it and the closing brace.
        if (at(i) != '}') spec.type = fmt_[i++];
    }

    // Pads `body` (sign and prefix already inside, `prefix_len` bytes of it)
    // to the width.
    static void emit(std::string& out, std::string_view body, std::size_t prefix_len, const Spec& spec,
                     char default_align, bool numeric) {
        // Counted in characters, not bytes, so accented text lines up. A body already as wide as
        // asked goes out whole, since a width never cuts.
        const std::size_t len = utf8_char_count(body);
        const std::size_t width = static_cast<std::size_t>(spec.width);
        if (len >= width) {
            out.append(body);
            return;
        }
        const std::size_t pad = width - len;
        // The zeros go between prefix and digits: -42 in "{:06}" has a prefix of 1 byte and a pad
        // of 3, giving "-00042". An explicit alignment turns this off and pads with the fill
        // instead.
        if (numeric && spec.zero && spec.align == 0) {
            out.append(body.substr(0, prefix_len));
            out.append(pad, '0');
            out.append(body.substr(prefix_len));
            return;
        }
        const char align = spec.align ? spec.align : default_align;
        std::size_t before = 0;
        if (align == '>') before = pad;
        // An odd pad puts the extra fill on the right: 5 gives 2 before and 3 after.
        if (align == '^') before = pad / 2;
        std::string fill;
        append_utf8(fill, spec.fill);
        for (std::size_t k = 0; k < before; ++k) out += fill;
        out.append(body);
        for (std::size_t k = before; k < pad; ++k) out += fill;
    }

    static void add_sign(std::string& body, bool negative, char sign) {
        if (negative) {
            body.push_back('-');
        } else if (sign == '+') {
            body.push_back('+');
        } else if (sign == ' ') {
            body.push_back(' ');
        }
    }

    void write_integer(std::string& out, bool negative, unsigned long long magnitude, const Spec& spec) {
        int base = 10;
        const char* prefix = "";
        bool upper = false;
        switch (spec.type) {
            case 0: case 'd': break;
            case 'x': base = 16; prefix = "0x"; break;
            case 'X': base = 16; prefix = "0X"; upper = true; break;
            case 'b': base = 2; prefix = "0b"; break;
            case 'B': base = 2; prefix = "0B"; break;
            case 'o': base = 8; prefix = "0"; break;
            case 'c': {
                if (negative || magnitude > 0x10FFFF) bad_format(fmt_, "caractère hors limites");
                std::string body;
                append_utf8(body, static_cast<char32_t>(magnitude));
                emit(out, body, 0, spec, '<', false);
                return;
            }
            default: bad_format(fmt_, "type entier inconnu");
        }
        if (spec.precision >= 0) bad_format(fmt_, "précision sur un entier");
        std::string body;
        add_sign(body, negative, spec.sign);
        // Zero in octal already shows a leading 0, so "{:#o}" writes "0" and not "00".
        if (spec.alternate && !(base == 8 && magnitude == 0)) body += prefix;
        const std::size_t prefix_len = body.size();
        // Base 2 is the longest case, 64 digits for a 64-bit value, so the conversion fits and its
        // error code is not examined.
        char digits[72];
        auto r = std::to_chars(digits, digits + sizeof digits, magnitude, base);
        if (upper) {
            for (char* p = digits; p != r.ptr; ++p) {
                if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 32);
            }
        }
        body.append(digits, r.ptr);
        emit(out, body, prefix_len, spec, '>', true);
    }

    // A template, so that a float gets the shortest digits of its own type: 0.1f gives "0.1",
    // where widening it to double would give "0.10000000149011612".
    template <typename F>
    void write_float(std::string& out, F v, const Spec& spec) {
        const bool nan = std::isnan(v);
        const bool inf = std::isinf(v);
        const bool default_type = spec.type == 0;
        std::string body;
        // The default form writes NaN without a sign, as "NaN".
        if (!(nan && default_type)) add_sign(body, std::signbit(v), spec.sign);
        const std::size_t prefix_len = body.size();
        // The sign is already in body, so the magnitude is converted and no second '-' appears.
        // Since signbit decided it, negative zero prints as "-0".
        const F mag = std::fabs(v);
        const bool upper = spec.type == 'F' || spec.type == 'E' || spec.type == 'G' || spec.type == 'A';
        char buf[1100];
        char* end = buf;
        if (nan || inf) {
            const char* word = nan ? (default_type ? "NaN" : "nan") : "inf";
            for (const char* p = word; *p; ++p) *end++ = *p;
        } else {
            std::to_chars_result r{};
            const int p = spec.precision;
            switch (spec.type) {
                case 0:
                    // {:.N}: N decimals; {}: shortest round-trip digits, never an exponent.
                    r = p < 0 ? std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed)
                              : std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, p);
                    break;
                case 'f': case 'F':
                    r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, p < 0 ? 6 : p);
                    break;
                case 'e': case 'E':
                    r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, p < 0 ? 6 : p);
                    break;
                case 'g': case 'G':
                    r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::general, p < 0 ? 6 : p);
                    break;
                case 'a': case 'A':
                    r = p < 0 ? std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::hex)
                              : std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::hex, p);
                    break;
                default: bad_format(fmt_, "type flottant inconnu");
            }
            if (r.ec != std::errc{}) bad_format(fmt_, "précision trop grande");
            end = r.ptr;
            if (spec.alternate && std::string_view(buf, end).find('.') == std::string_view::npos) {
                // '#': always show the decimal point
                const std::string_view s(buf, end);
                const std::size_t e = s.find_first_of("ep");
                if (e == std::string_view::npos) {
                    *end++ = '.';
                } else {
                    // The exponent is copied out first because the point is written over its first
                    // character: "1e+20" becomes "1.e+20".
                    const std::string tail(s.substr(e));
                    end = buf + e;
                    *end++ = '.';
                    for (char c : tail) *end++ = c;
                }
            }
        }
        if (upper) {
            for (char* q = buf; q != end; ++q) {
                if (*q >= 'a' && *q <= 'z') *q = static_cast<char>(*q - 32);
            }
        }
        body.append(buf, end);
        // Infinity and NaN do not count as numeric, so the zero flag has no effect on them:
        // "{:05}" pads infinity with two spaces, then "inf".
        emit(out, body, prefix_len, spec, '>', !nan && !inf);
    }

    void write_string(std::string& out, std::string_view s, const Spec& spec) {
        if (spec.type != 0 && spec.type != 's') bad_format(fmt_, "type de texte inconnu");
        // Refused rather than ignored. Booleans written as words pass through here too, so "{:05}"
        // on a bool aborts.
        if (spec.sign != '-' || spec.alternate || spec.zero) bad_format(fmt_, "option invalide pour un texte");
        if (spec.precision >= 0) {
            // keep at most `precision` code points
            std::size_t i = 0;
            // The cut falls between code points, so a multi-byte character is kept or dropped
            // whole: "{:.2}" on "été" keeps "ét", 3 bytes.
            for (int k = 0; k < spec.precision && i < s.size(); ++k) i += decode_utf8_at(s, i).length;
            s = s.substr(0, i);
        }
        emit(out, s, 0, spec, '<', false);
    }

    void write_arg(std::string& out, const FormatArg& a, const Spec& spec) {
        using K = FormatArg::Kind;
        switch (a.kind) {
            case K::Bool:
                if (spec.type == 0 || spec.type == 's') {
                    write_string(out, a.b ? "true" : "false", spec);
                } else {
                    write_integer(out, false, a.b ? 1 : 0, spec);
                }
                return;
            case K::Char:
                if (spec.type == 0 || spec.type == 'c') {
                    Spec s = spec;
                    // write_string accepts only 's' or no type, so 'c' is cleared on a copy.
                    s.type = 0;
                    write_string(out, std::string_view(&a.c, 1), s);
                } else {
                    // Through unsigned char, byte 0xE9 prints as 233, not as -23 where char is
                    // signed.
                    write_integer(out, false, static_cast<unsigned char>(a.c), spec);
                }
                return;
            case K::Signed: {
                const bool neg = a.i < 0;
                // Subtracting in unsigned arithmetic covers the lowest value: negating -2^63 as
                // signed would overflow, while this gives 2^63.
                const unsigned long long mag =
                    neg ? 0ull - static_cast<unsigned long long>(a.i) : static_cast<unsigned long long>(a.i);
                write_integer(out, neg, mag, spec);
                return;
            }
            case K::Unsigned: write_integer(out, false, a.u, spec); return;
            case K::Float: write_float(out, a.f, spec); return;
            case K::Double: write_float(out, a.d, spec); return;
            case K::String: write_string(out, a.s, spec); return;
        }
    }
};

}  // namespace

// Adds to what `out` already holds. Automatic numbering restarts at 0 because the Parser is new
// for each call, and arguments the string does not use are passed over silently.
void vformat_to(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count) {
    Parser(fmt, args, count).run(out);
}

}  // namespace common::detail
