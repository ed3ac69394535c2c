// Real data shared beside the source tree (maps, grids, elevation tiles),
// never copied into the repository: `QUORVANE_REALWORLD` names its folder,
// else it is "shared/realworld" next to the source root. Tests that read it
// skip with a message naming what is missing when it is absent.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace lindoveau::testing {

inline std::filesystem::path realworld_dir() {
  if (const char* dir = std::getenv("QUORVANE_REALWORLD"); dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::path(QUORVANE_SOURCE_DIR) / ".." / "shared" / "realworld";
}

// The bytes of a file under the real-data folder; none when it is absent.
inline std::optional<std::string> read_realworld(const std::filesystem::path& relative) {
  std::ifstream in(realworld_dir() / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace lindoveau::testing
