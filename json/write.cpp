/*
 * Turns values into JSON text by appending to one string. compact and pretty recurse through
 * arrays and objects, handing the key order down so that nested objects follow it too, and leave
 * the rest to append_scalar, which picks a token writer by kind. Floats and doubles share one
 * routine: shortest extracts the digits and a decimal exponent, then append_float_form chooses
 * plain or exponent notation.
 */
#include "json/write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace json {

namespace {

// Shortest digits of a finite non-zero magnitude, into `digits` (no sign, no
// point); returns their count and sets kk so that value = 0.digits * 10^kk.
template <class F>
int shortest(F value, char* digits, long& kk) {
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same F, so 0.3f
    // yields 3 where its widened double needs 17 digits.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const char* e = res.ptr;
    int n = 0;
    while (p < e && *p != 'e') {
        if (*p != '.') digits[n++] = *p;
        ++p;
    }
    ++p;  // 'e'
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    long exp = 0;
    for (; p < e; ++p) exp = exp * 10 + (*p - '0');
    // to_chars puts the point after the first digit, kk counts from before it, hence the 1. For
    // 123.456 the text is 1.23456e+02, giving digits 123456 and kk = 3.
    kk = (negative ? -exp : exp) + 1;
    return n;
}

// Plain notation for -lo < kk <= hi, exponent notation otherwise.
template <class F>
void append_float_form(std::string& out, F value, long lo, long hi) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    char* w = buf;
    // signbit also catches -0.0, which a test for < 0 would miss.
    if (std::signbit(value)) *w++ = '-';
    if (value == 0) {
        *w++ = '0';
        *w++ = '.';
        *w++ = '0';
        out.append(buf, w);
        return;
    }
    char digits[32];
    long kk = 0;
    long len = shortest(std::fabs(value), digits, kk);
    // With at most 17 digits and the limits passed below, the plain form fits easily in buf;
    // larger limits add padding zeros and need the size checked again. -270.0 has digits 27 and kk
    // = 3, so one zero is filled in before the .0.
    if (kk > -lo && kk <= hi) {
        if (kk >= len) {
            w = std::copy(digits, digits + len, w);
            w = std::fill_n(w, kk - len, '0');
            *w++ = '.';
            *w++ = '0';
        } else if (kk > 0) {
            w = std::copy(digits, digits + kk, w);
            *w++ = '.';
            w = std::copy(digits + kk, digits + len, w);
        } else {
            *w++ = '0';
            *w++ = '.';
            // kk is zero or negative here: 0.065 has digits 65 and kk = -1, so one zero goes
            // between the point and the digits.
            w = std::fill_n(w, -kk, '0');
            w = std::copy(digits, digits + len, w);
        }
        out.append(buf, w);
        return;
    }
    *w++ = digits[0];
    if (len > 1) {
        *w++ = '.';
        w = std::copy(digits + 1, digits + len, w);
    }
    *w++ = 'e';
    long e = kk - 1;
    if (e < 0) {
        *w++ = '-';
        e = -e;
    }
    // The exponent is written as a bare integer, without a plus sign or padding: 1e-7, not 1e-07.
    w = std::to_chars(w, buf + sizeof buf, e).ptr;
    out.append(buf, w);
}

// Returns pointers into o, so the result is valid while o is alive and its members are not moved.
// The stable sort keeps repeated keys in their original order.
std::vector<const Member*> ordered(const Object& o, KeyOrder order) {
    std::vector<const Member*> v;
    v.reserve(o.size());
    for (const Member& m : o) v.push_back(&m);
    if (order == KeyOrder::sorted)
        std::stable_sort(v.begin(), v.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
    return v;
}

void append_scalar(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Kind::null: out += "null"; break;
        case Kind::boolean: out += v.as_bool() ? "true" : "false"; break;
        case Kind::signed_integer: append_integer(out, v.as_i64()); break;
        case Kind::unsigned_integer: append_unsigned(out, v.as_u64()); break;
        case Kind::floating:
            // Widening a float to double is exact, so the cast recovers the float the value was
            // built from.
            if (v.single) append_float(out, static_cast<float>(std::get<double>(v.data)));
            else append_double(out, std::get<double>(v.data));
            break;
        case Kind::string: append_string(out, v.as_string()); break;
        case Kind::raw: out += v.as_raw().text; break;
        default: break;
    }
}

void compact(std::string& out, const Value& v, KeyOrder order) {
    switch (v.kind()) {
        case Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const Value& e : v.as_array()) {
                if (!first) out.push_back(',');
                first = false;
                compact(out, e, order);
            }
            out.push_back(']');
            break;
        }
        case Kind::object: {
            out.push_back('{');
            bool first = true;
            auto emit = [&](const Member& m) {
                if (!first) out.push_back(',');
                first = false;
                append_string(out, m.key);
                out.push_back(':');
                compact(out, m.value, order);
            };
            // Declared order walks the members directly and saves building the pointer list.
            if (order == KeyOrder::declared) {
                for (const Member& m : v.as_object()) emit(m);
            } else {
                for (const Member* m : ordered(v.as_object(), order)) emit(*m);
            }
            out.push_back('}');
            break;
        }
        default: append_scalar(out, v);
    }
}

void newline(std::string& out, std::size_t level) {
    out.push_back('\n');
    out.append(level * 2, ' ');
}

// level is the depth of v itself: children are indented one level deeper, and the closing bracket
// returns to level. The caller has already written the indentation before v.
void pretty(std::string& out, const Value& v, KeyOrder order, std::size_t level) {
    switch (v.kind()) {
        case Kind::array: {
            const Array& a = v.as_array();
            // Handled before the bracket is opened, since the general path would put a line break
            // inside an empty array.
            if (a.empty()) {
                out += "[]";
                break;
            }
            out.push_back('[');
            bool first = true;
            for (const Value& e : a) {
                if (!first) out.push_back(',');
                first = false;
                newline(out, level + 1);
                pretty(out, e, order, level + 1);
            }
            newline(out, level);
            out.push_back(']');
            break;
        }
        case Kind::object: {
            const Object& o = v.as_object();
            if (o.empty()) {
                out += "{}";
                break;
            }
            out.push_back('{');
            bool first = true;
            for (const Member* m : ordered(o, order)) {
                if (!first) out.push_back(',');
                first = false;
                newline(out, level + 1);
                append_string(out, m->key);
                out += ": ";
                pretty(out, m->value, order, level + 1);
            }
            newline(out, level);
            out.push_back('}');
            break;
        }
        default: append_scalar(out, v);
    }
}

}  // namespace

void append_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Ordinary bytes are left to gather in a run that starts at run and is copied in one
        // piece. The unsigned cast matters: as negative chars, UTF-8 bytes from 0x80 up would test
        // below 0x20 and be escaped.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
    // Copies what follows the last escape, or the whole string if nothing was escaped.
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// Plain notation covers kk from -4 to 16 for doubles and from -5 to 13 for floats: 1e15 has kk =
// 16 and stays plain, 1e16 has 17 and does not.
void append_double(std::string& out, double d) { append_float_form(out, d, 5, 16); }
void append_float(std::string& out, float f) { append_float_form(out, f, 6, 13); }

void append_integer(std::string& out, std::int64_t i) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, r.ptr);
}

void append_unsigned(std::string& out, std::uint64_t u) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, u);
    out.append(buf, r.ptr);
}

std::string format_double(double d) {
    std::string s;
    append_double(s, d);
    return s;
}

std::string format_float(float f) {
    std::string s;
    append_float(s, f);
    return s;
}

void append_compact(std::string& out, const Value& v, KeyOrder order) { compact(out, v, order); }
void append_pretty(std::string& out, const Value& v, KeyOrder order) { pretty(out, v, order, 0); }

std::string write_compact(const Value& v, KeyOrder order) {
    std::string out;
    compact(out, v, order);
    return out;
}

std::string write_pretty(const Value& v, KeyOrder order) {
    std::string out;
    pretty(out, v, order, 0);
    return out;
}

}  // namespace json
