/*
 * Decides from the text alone, without touching the file system, whether a relative path stays
 * under its folder.
 */
#include "vask/paths.hpp"

#include <cstddef>

namespace vask {

bool is_contained_path(std::string_view relative) {
  if (relative.empty()) return true;
  if (relative.find('\0') != std::string_view::npos) return false;
  if (relative.front() == '/' || relative.front() == '\\') return false;
  if (relative.size() >= 2 && relative[1] == ':') return false;  // drive letter
  int depth = 0;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    if (part == "..") {
      // Checked at each step, so "a/../../b" fails at its second ".." (depth 1, 0, -1) although
      // "b" follows.
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace vask
