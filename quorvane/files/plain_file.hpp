// Reading a file whole, and writing one straight to its target (created or
// truncated, then written whole), for the exports and round files that are
// not replaced through a temporary file.
#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::files {

// Writes the parts one after the other. Fails with a French text naming the
// file and the cause.
std::expected<void, std::string> write_file_whole(const std::filesystem::path& path,
                                                  std::initializer_list<std::string_view> parts);

// Reads the whole file. Fails (never throws) with a French text when it
// cannot be opened or read, a folder included.
std::expected<std::string, std::string> read_file_whole(const std::filesystem::path& path);

// Creates the folder with its missing parents. Fails with a French text.
std::expected<void, std::string> create_folder(const std::filesystem::path& folder);

}  // namespace quorvane::files
