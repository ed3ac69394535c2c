// A course folder is written whole beside its target and then put in its
// place in one step: the game's library, which lists every folder holding a
// course.json, never sees a half-written course, and a rebuild that fails
// part-way leaves the old course as it was, playable.
#pragma once

#include <filesystem>

#include "lindoveau/error.hpp"

namespace lindoveau::build {

// A new empty folder beside `target` (whose parent is created), named
// ".<target's name>.tmp-<process id>-<clock>". Such folders left by builds
// whose process has gone are removed first.
Result<std::filesystem::path> stage_folder(const std::filesystem::path& target);

// Puts the staged folder at `target`, replacing a folder standing there in
// one step (or, where the file system cannot swap two folders, in two
// renames), then removes the old folder.
Result<void> commit_folder(const std::filesystem::path& staged, const std::filesystem::path& target);

// Removes a staged folder after a failure; what cannot be removed stays.
void discard_folder(const std::filesystem::path& staged);

}  // namespace lindoveau::build
