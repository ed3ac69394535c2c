#pragma once
// Building values from typed data: to_value for the plain kinds and an object
// writer that appends keys in declared order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace json {

// to_value turns nullptr (null), bool, integers, double, float (kept as 32-bit, printed
// shortest for 32 bits), strings, std::optional<U> (nullopt gives null),
// std::vector<U> and std::array<U, N> (arrays) and Value itself into a
// Value; any other T through a function found by argument-dependent lookup:
//     json::Value to_json(const T&);
template <class T>
Value to_value(const T& v);

// [x, y] and [x, y, z] as arrays of numbers (null for a value not finite,
// as the writers print every non-finite float).
Value point2(const std::array<double, 2>& p);
Value point3(const std::array<double, 3>& p);

// Appends members in the order given (the declared order of a record).
//
//   return json::ObjectWriter{}
//       .field("club", c.club)
//       .field("carry", c.carry)
//       .finish();
class ObjectWriter {
public:
    ObjectWriter() = default;
    explicit ObjectWriter(std::size_t reserve) { members_.reserve(reserve); }

    ObjectWriter& add(std::string_view key, Value v) {
        members_.emplace_back(std::string(key), std::move(v));
        return *this;
    }
    template <class T>
    ObjectWriter& field(std::string_view key, const T& v) {
        return add(key, to_value(v));
    }
    // Left out entirely when the value is absent (keys a format omits).
    template <class T>
    ObjectWriter& field_if(std::string_view key, const std::optional<T>& v) {
        if (v) add(key, to_value(*v));
        return *this;
    }
    // Left out entirely when the list is empty.
    template <class T>
    ObjectWriter& field_unless_empty(std::string_view key, const std::vector<T>& v) {
        if (!v.empty()) add(key, to_value(v));
        return *this;
    }
    Value finish() { return Value(std::move(members_)); }

private:
    Object members_;
};

namespace detail {
template <class T>
struct build_is_optional : std::false_type {};
template <class U>
struct build_is_optional<std::optional<U>> : std::true_type {};
template <class T>
struct build_is_vector : std::false_type {};
template <class U, class A>
struct build_is_vector<std::vector<U, A>> : std::true_type {};
template <class T>
struct build_is_array : std::false_type {};
template <class U, std::size_t N>
struct build_is_array<std::array<U, N>> : std::true_type {};
}  // namespace detail

template <class T>
Value to_value(const T& v) {
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return Value();
    } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, double> ||
                         std::is_same_v<T, float>) {
        return Value(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return Value(std::string_view(v));
    } else if constexpr (detail::build_is_optional<T>::value) {
        if (!v) return Value();
        return to_value(*v);
    } else if constexpr (detail::build_is_vector<T>::value || detail::build_is_array<T>::value) {
        Array a;
        a.reserve(v.size());
        for (const auto& e : v) a.push_back(to_value(e));
        return Value(std::move(a));
    } else {
        return to_json(v);
    }
}

}  // namespace json
