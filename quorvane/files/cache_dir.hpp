// The per-user cache folder: pictures and other results the game can make
// again, kept between runs to save the work. Anything in it may be deleted.
#pragma once

#include <filesystem>
#include <optional>

namespace quorvane::files {

// "quorvane" in XDG_CACHE_HOME when it is set to an absolute path, else
// ".cache/quorvane" in HOME when HOME is set and not empty; nothing when
// neither is usable (the caller then keeps nothing). Creates nothing.
std::optional<std::filesystem::path> cache_dir();

}  // namespace quorvane::files
