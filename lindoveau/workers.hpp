// Download workers: a worker that ends by an unhandled failure gives the
// error "fil de téléchargement interrompu" instead of ending the program.
#pragma once

#include <exception>
#include <string_view>
#include <type_traits>

#include "lindoveau/error.hpp"

namespace lindoveau::workers {

inline constexpr std::string_view interrupted = "fil de téléchargement interrompu";

// Runs a worker body returning Result<T>; an escaping exception becomes the
// interrupted error (its own value is discarded).
template <class F>
auto guard_worker(F&& body) noexcept -> std::invoke_result_t<F&> {
  try {
    return body();
  } catch (...) {
    return fail(std::string(interrupted));
  }
}

}  // namespace lindoveau::workers
