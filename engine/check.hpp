#pragma once
// Broken invariants: print "file:line: message" and stop the program.

#include <source_location>
#include <string>
#include <string_view>

namespace engine {

[[noreturn]] void fail(std::string_view message,
                       std::source_location where = std::source_location::current());

inline void check(bool condition, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  if (!condition) fail(message, where);
}

namespace detail {

// Readable name of a type, taken from the compiler's signature text.
template <class T>
std::string_view type_name() {
  std::string_view s = __PRETTY_FUNCTION__;
  const std::string_view key = "T = ";
  auto start = s.find(key);
  if (start == std::string_view::npos) return s;
  start += key.size();
  auto end = s.find_first_of(";]", start);
  return s.substr(start, end - start);
}

// Identity of a type inside one program, without any registry.
using TypeKey = const void*;
template <class T>
struct TypeTag {
  static constexpr char id = 0;
};
template <class T>
constexpr TypeKey type_key() {
  return &TypeTag<T>::id;
}

// Name of a free function from its address ("ns::name"), or "" when the
// program does not export it.
std::string function_name(const void* address);

}  // namespace detail
}  // namespace engine
