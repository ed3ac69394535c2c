#include "quorvane/files/cache_dir.hpp"

#include <cstdlib>
#include <string>

namespace quorvane::files {

std::optional<std::filesystem::path> cache_dir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME")) {
    const std::filesystem::path p(xdg);
    // A relative cache folder is not trusted: it would depend on the working folder.
    if (p.is_absolute()) return p / "quorvane";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".cache" / "quorvane";
  }
  return std::nullopt;
}

}  // namespace quorvane::files
