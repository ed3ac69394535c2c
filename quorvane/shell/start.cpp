/*
 * Wraps getenv so that a variable set to nothing yields an empty string, not none.
 */
#include "quorvane/shell/start.hpp"

#include <cstdlib>

namespace quorvane::inline shell {

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
  };
}

}  // namespace quorvane::shell
