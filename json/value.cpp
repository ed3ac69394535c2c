/*
 * Implements checked access, member lookup and equality for the JSON value. The accessors read the
 * variant directly and end the process through wrong_kind on a mismatch, so callers test the kind
 * first; find reports a miss with nullptr instead. Equality of arrays and objects recurses through
 * the two operators below.
 */
#include "json/value.hpp"

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace json {

namespace {
[[noreturn]] void wrong_kind(const char* file, int line, const char* wanted) {
    std::fprintf(stderr, "%s:%d: json::Value is not %s\n", file, line, wanted);
    std::abort();
}
}  // namespace

// Falls through to wrong_kind, which does not return, so the accessors need no final return.
// __LINE__ expands where the macro is used: the message names the accessor's line, not its
// caller's.
#define JSON_GET(TYPE, NAME)                                              \
    if (auto* p = std::get_if<TYPE>(&data)) return *p;                    \
    wrong_kind(__FILE__, __LINE__, NAME)

bool Value::as_bool() const { JSON_GET(bool, "a boolean"); }
std::int64_t Value::as_i64() const { JSON_GET(std::int64_t, "a signed integer"); }
std::uint64_t Value::as_u64() const { JSON_GET(std::uint64_t, "an unsigned integer"); }
const std::string& Value::as_string() const { JSON_GET(std::string, "a string"); }
const Array& Value::as_array() const { JSON_GET(Array, "an array"); }
Array& Value::as_array() { JSON_GET(Array, "an array"); }
const Object& Value::as_object() const { JSON_GET(Object, "an object"); }
Object& Value::as_object() { JSON_GET(Object, "an object"); }
const Raw& Value::as_raw() const { JSON_GET(Raw, "a raw value"); }

#undef JSON_GET

double Value::as_double() const {
    switch (kind()) {
        case Kind::signed_integer: return static_cast<double>(std::get<std::int64_t>(data));
        // Integers beyond 2^53 may round: 18446744073709551615 becomes 18446744073709551616.0.
        case Kind::unsigned_integer: return static_cast<double>(std::get<std::uint64_t>(data));
        case Kind::floating: return std::get<double>(data);
        default: wrong_kind(__FILE__, __LINE__, "a number");
    }
}

const Value* Value::find(std::string_view key) const {
    const Object* o = std::get_if<Object>(&data);
    if (!o) return nullptr;
    for (const Member& m : *o)
        if (m.key == key) return &m.value;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    // as_const selects the const overload; without it this function would call itself forever.
    return const_cast<Value*>(std::as_const(*this).find(key));
}

bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }

bool operator==(const Value& a, const Value& b) {
    Kind ka = a.kind(), kb = b.kind();
    if (ka == Kind::signed_integer && kb == Kind::unsigned_integer) {
        auto s = std::get<std::int64_t>(a.data);
        // The sign is tested before the cast, as -1 would otherwise turn into 18446744073709551615
        // and equal that unsigned value.
        return s >= 0 && static_cast<std::uint64_t>(s) == std::get<std::uint64_t>(b.data);
    }
    if (ka == Kind::unsigned_integer && kb == Kind::signed_integer) return b == a;
    if (ka != kb) return false;
    if (ka == Kind::floating) {
        if (a.single != b.single) return false;
        double x = std::get<double>(a.data), y = std::get<double>(b.data);
        // Bitwise for floats: -0.0 and 0.0 differ, NaN equals itself.
        return std::signbit(x) == std::signbit(y) && (x == y || (x != x && y != y));
    }
    return a.data == b.data;
}

}  // namespace json
