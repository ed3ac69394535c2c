#pragma once
// A JSON value as the project handles it: null, boolean, signed and unsigned
// 64-bit integers kept apart from floats, strings, arrays, objects whose members
// keep their order (and their repeats, so that record readers can refuse them),
// and raw text kept byte for byte.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace json {

struct Value;
struct Member;

using Array = std::vector<Value>;
// Members in the order they were read or added. A parse may keep repeated keys
// (see ParseOptions::duplicates); builders never add them.
using Object = std::vector<Member>;

// A value kept as its exact source text (already checked to be well-formed
// JSON when it came from the parser). Writers copy it unchanged.
struct Raw {
    std::string text;
    friend bool operator==(const Raw&, const Raw&) = default;
};

enum class Kind : std::uint8_t {
    null,
    boolean,
    signed_integer,    // a negative integer (or any std::int64_t given in code)
    unsigned_integer,  // an integer >= 0 as the parser reads it
    floating,          // a number with fraction or exponent, an integer beyond 64 bits, or "-0"
    string,
    array,
    object,
    raw,
};

// No position: a value built in code, or an offset beyond 4 GiB.
inline constexpr std::uint32_t no_offset = 0xffffffffu;

struct Value {
    using Data = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double,
                              std::string, Array, Object, Raw>;
    Data data;
    // For floating values: the value stands for a 32-bit float and is written
    // in the shortest form that reads back to that float (0.3, not 0.30000001192092896).
    bool single = false;
    // Byte range [begin, end) of the value in the parsed text; no_offset when
    // the value was built in code. Record readers use it to place their errors.
    std::uint32_t begin = no_offset;
    std::uint32_t end = no_offset;

    // Defined after Member: clang builds the variant's members where a
    // constructor is declared, and needs every alternative complete there.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    Value(I i);
    Value(double d);
    Value(float f);
    Value(std::string s);
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);
    Value(Raw r);

    Kind kind() const { return static_cast<Kind>(data.index()); }
    bool is_null() const { return kind() == Kind::null; }
    bool is_bool() const { return kind() == Kind::boolean; }
    bool is_integer() const { return kind() == Kind::signed_integer || kind() == Kind::unsigned_integer; }
    bool is_number() const { return is_integer() || kind() == Kind::floating; }
    bool is_string() const { return kind() == Kind::string; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_object() const { return kind() == Kind::object; }
    bool is_raw() const { return kind() == Kind::raw; }
    bool has_position() const { return begin != no_offset; }

    // Checked access: abort with file and line when the kind differs.
    bool as_bool() const;
    std::int64_t as_i64() const;   // signed_integer only
    std::uint64_t as_u64() const;  // unsigned_integer only
    double as_double() const;      // any number, converted
    const std::string& as_string() const;
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();
    const Raw& as_raw() const;

    // First member with this exact key (byte for byte), or nullptr; also
    // nullptr when the value is not an object.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
};

struct Member {
    std::string key;
    Value value;
    // Offset just past the key's closing quote in the parsed text (no_offset when built).
    std::uint32_t key_end = no_offset;

    Member() = default;
    Member(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data(b) {}
template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
Value::Value(I i) {
    if constexpr (std::is_signed_v<I>) data = static_cast<std::int64_t>(i);
    else data = static_cast<std::uint64_t>(i);
}
inline Value::Value(double d) : data(d) {}
inline Value::Value(float f) : data(static_cast<double>(f)), single(true) {}
inline Value::Value(std::string s) : data(std::move(s)) {}
inline Value::Value(std::string_view s) : data(std::string(s)) {}
inline Value::Value(const char* s) : data(std::string(s)) {}
inline Value::Value(Array a) : data(std::move(a)) {}
inline Value::Value(Object o) : data(std::move(o)) {}
inline Value::Value(Raw r) : data(std::move(r)) {}

// Structural equality: kinds, contents, member order and the `single` flag are
// compared; source positions are not. Numbers of different kinds are unequal
// (1 and 1.0 differ), except that a signed and an unsigned integer of the same
// mathematical value are equal.
bool operator==(const Value& a, const Value& b);
bool operator==(const Member& a, const Member& b);

}  // namespace json
