#pragma once
// Replacing a file so that it always holds either its old or its new content.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

// The temporary file used by write_file_atomic: the target's path with
// ".tmp" appended ("config.json" -> "config.json.tmp"), in the same folder.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Writes `bytes` to temp_path_for(target) (created or truncated), flushes
// it to the disk, then renames it over `target`. The target's folder must
// exist. On failure the target is untouched, the temporary file is removed,
// and the error is a French text naming the file and the cause.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& target,
                                                   std::string_view bytes);

}  // namespace common
