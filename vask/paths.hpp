// Relative file paths named inside a package.
#pragma once

#include <string_view>

namespace vask {

// True when a relative path of the package stays inside the package folder: not
// absolute (no leading slash or backslash, no drive letter) and never climbing
// above the folder through "..".
bool is_contained_path(std::string_view relative);

}  // namespace vask
