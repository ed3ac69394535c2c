/*
 * Lets the requested type choose the reader: read_as decides at compile time and works inwards
 * through optionals, vectors and fixed arrays until it reaches a scalar reader or a caller's
 * from_json. read_text puts parsing in front of any reader and adds line and column to its errors.
 * The RecordReader field methods share one path, in which next finds the value, the given reader
 * converts it and a failure goes to fail.
 */
#pragma once
// Template bodies of json/read.hpp. Include json/read.hpp, not this file.

#include <type_traits>

namespace json {

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class U, class A>
struct is_vector<std::vector<U, A>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class U, std::size_t N>
struct is_std_array<std::array<U, N>> : std::true_type {};

template <class R>
using result_value_t = typename std::remove_cvref_t<R>::value_type;

// The elements of `v` as an array for fixed-length reads, or an error.
Result<const Array*> expect_sequence(const Value& v, std::string_view expected);
// Reads a raw value as its parsed content (positions relative to the raw text dropped).
const Value* unwrap_raw(const Value& v, Value& scratch, std::optional<Error>& error);

}  // namespace detail

template <class F>
auto read_list(const Value& v, F&& element)
    -> Result<std::vector<typename std::invoke_result_t<F&, const Value&>::value_type>> {
    using T = typename std::invoke_result_t<F&, const Value&>::value_type;
    if (v.is_raw()) {
        Value scratch;
        std::optional<Error> err;
        const Value* inner = detail::unwrap_raw(v, scratch, err);
        if (!inner) return std::unexpected(std::move(*err));
        // element now runs on values inside scratch, so its results must not point into them.
        return read_list(*inner, element);
    }
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    const Array& a = v.as_array();
    std::vector<T> out;
    out.reserve(a.size());
    for (const Value& e : a) {
        auto r = element(e);
        if (!r) return std::unexpected(std::move(r.error()));
        out.push_back(std::move(*r));
    }
    return out;
}

template <class F>
auto read_optional(const Value& v, F&& element)
    -> Result<std::optional<typename std::invoke_result_t<F&, const Value&>::value_type>> {
    using T = typename std::invoke_result_t<F&, const Value&>::value_type;
    if (v.is_null()) return std::optional<T>{};
    auto r = element(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
}

template <class F>
auto list_of(F element) {
    // The returned reader owns its copy of element and can be stored. Captured values are const
    // inside this lambda, so element must be callable as const.
    return [element = std::move(element)](const Value& v) { return read_list(v, element); };
}

template <class F>
auto optional_of(F element) {
    return [element = std::move(element)](const Value& v) { return read_optional(v, element); };
}

template <class T>
Result<T> read_as(const Value& v) {
    // bool has to be tested before the integers, since it also counts as an integral type. char is
    // kept out of them and ends up in from_json.
    if constexpr (std::is_same_v<T, bool>) {
        return read_bool(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_string(v);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
        // By width and signedness, so that every spelling of a type reads alike.
        if constexpr (std::is_unsigned_v<T>) {
            if constexpr (sizeof(T) == 1) return read_u8(v);
            else if constexpr (sizeof(T) == 2) return read_u16(v);
            else if constexpr (sizeof(T) == 4) return read_u32(v);
            else return read_u64(v);
        } else {
            static_assert(sizeof(T) >= 4, "read small signed integers through read_i32");
            if constexpr (sizeof(T) == 4) return read_i32(v);
            else return read_i64(v);
        }
    } else if constexpr (std::is_same_v<T, double>) {
        return read_f64(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return read_f32(v);
    } else if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (detail::is_optional<T>::value) {
        return read_optional(v, Reads<typename T::value_type>{});
    } else if constexpr (detail::is_vector<T>::value) {
        return read_list(v, Reads<typename T::value_type>{});
    } else if constexpr (detail::is_std_array<T>::value) {
        using U = typename T::value_type;
        constexpr std::size_t n = std::tuple_size_v<T>;
        std::string expected = "an array of length " + std::to_string(n);
        auto seq = detail::expect_sequence(v, expected);
        if (!seq) return std::unexpected(std::move(seq.error()));
        const Array& a = **seq;
        T out{};
        for (std::size_t i = 0; i < n; ++i) {
            // Tested inside the loop so that faults come out in text order: with n = 3, [1, "a"]
            // read as numbers fails on "a", [1, 2] with invalid length 2.
            if (i >= a.size()) return std::unexpected(invalid_length(a.size(), expected, v));
            auto r = read_as<U>(a[i]);
            if (!r) return std::unexpected(std::move(r.error()));
            out[i] = std::move(*r);
        }
        if (a.size() > n) return std::unexpected(trailing_characters(a[n]));
        return out;
    } else {
        // The tag argument carries T because overloads cannot differ by return type alone; it also
        // brings the namespace of T into the lookup.
        return from_json(v, std::type_identity<T>{});
    }
}

template <class F>
auto read_text(std::string_view text, F&& reader, const ParseOptions& options)
    -> std::invoke_result_t<F&, const Value&> {
    auto parsed = parse(text, options);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    // The parsed tree is destroyed on return, so the reader's result must own its data; a Tagged
    // payload pointer would dangle.
    auto r = reader(std::as_const(*parsed));
    if (!r) {
        Error e = std::move(r.error());
        locate(e, text);
        return std::unexpected(std::move(e));
    }
    return r;
}

template <class T, class F>
RecordReader& RecordReader::required(std::string_view key, T& out, F&& read) {
    Slot s = next(key, Sort::required);
    // An empty slot needs no action: next has already noted the missing field, or the constructor
    // the unusable value.
    if (s.value) {
        auto r = read(*s.value);
        // The value is read even after an earlier fault, because object members may stand in any
        // order: if a and b are both bad and b comes first in the text, a is read first but the
        // fault in b has the smaller offset and replaces it.
        if (r) { if (!error_) out = std::move(*r); }
        else fail(std::move(r.error()));
    }
    return *this;
}

template <class T, class F>
RecordReader& RecordReader::nullable(std::string_view key, std::optional<T>& out, F&& read) {
    Slot s = next(key, Sort::nullable);
    if (!s.value || s.value->is_null()) {
        out.reset();
    } else {
        auto r = read(*s.value);
        if (r) { if (!error_) out = std::move(*r); }
        else fail(std::move(r.error()));
    }
    return *this;
}

template <class T, class F>
RecordReader& RecordReader::optional(std::string_view key, std::optional<T>& out, F&& read) {
    // Same steps as nullable; the sort only changes what next does when the array ends before this
    // field.
    Slot s = next(key, Sort::optional);
    if (!s.value || s.value->is_null()) {
        out.reset();
    } else {
        auto r = read(*s.value);
        if (r) { if (!error_) out = std::move(*r); }
        else fail(std::move(r.error()));
    }
    return *this;
}

template <class T, class F>
RecordReader& RecordReader::defaulted(std::string_view key, T& out, F&& read) {
    Slot s = next(key, Sort::defaulted);
    if (s.value) {
        // Null is not filtered out here as it is in nullable, so a field that may be null needs a
        // reader such as one from optional_of.
        auto r = read(*s.value);
        if (r) { if (!error_) out = std::move(*r); }
        else fail(std::move(r.error()));
    }
    return *this;
}

template <class T, class F>
RecordReader& RecordReader::element(T& out, F&& read) {
    // The array form goes by position and does not look at the key, so an empty one serves.
    return required(std::string_view{}, out, std::forward<F>(read));
}

}  // namespace json
