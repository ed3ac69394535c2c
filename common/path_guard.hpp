#pragma once
// Joining a relative path that comes from outside (a file, a peer, the
// network) to a folder without letting it reach outside that folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

// `folder` joined with `relative`, when `relative` is a non-empty relative
// path without ".." components or NUL bytes and, following any symbolic
// links that already exist on disk, still leads inside `folder`. Otherwise
// a French error naming the refused path.
std::expected<std::filesystem::path, std::string> join_inside(const std::filesystem::path& folder,
                                                              std::string_view relative);

}  // namespace common
