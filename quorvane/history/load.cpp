/*
 * Lists the round files of a folder, reads each one and sorts it into usable or damaged.
 * `read_rounds_from` does the work; the other loaders narrow its result or supply the default
 * folder, and `ensure_loaded` keeps the result in `History`.
 */
#include "quorvane/history/load.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "quorvane/history/file.hpp"

namespace quorvane::inline history {

namespace {

// The round files of the folder (extension exactly "json"), sorted.
std::vector<std::filesystem::path> round_paths(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return {};
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;  // keep what was listed so far
    const std::filesystem::path& p = it->path();
    std::error_code type_ec;
    // When the type cannot be determined this is false, so the entry stays listed and can show up
    // as damaged instead of vanishing.
    if (it->is_directory(type_ec)) continue;  // a folder is no round file, damaged or not
    if (p.extension().native() == ".json") paths.push_back(p);
  }
  // Directory listing order is unspecified; sorting makes the result repeatable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

std::vector<SavedRound> load_rounds_from(const std::filesystem::path& folder) {
  return read_rounds_from(folder).rounds;
}

std::vector<SavedRound> load_rounds() { return load_rounds_from(rounds_dir()); }

RoundsRead read_rounds_from(const std::filesystem::path& folder) {
  RoundsRead out;
  // Taken by non-const reference so that each path can be moved into its entry after the file is
  // read.
  for (std::filesystem::path& p : round_paths(folder)) {
    if (auto record = read_round_file_checked(p)) {
      out.rounds.push_back(SavedRound{std::move(p), std::move(*record)});
    } else {
      out.damaged.push_back(DamagedRound{std::move(p), std::move(record.error())});
    }
  }
  return out;
}

RoundsRead read_rounds() { return read_rounds_from(rounds_dir()); }

void ensure_loaded(History& history) {
  if (history.loaded) return;
  RoundsRead read = read_rounds();
  history.rounds = std::move(read.rounds);
  history.damaged = std::move(read.damaged);
  // Set even when no file was found, so an empty folder is not read again on each call.
  history.loaded = true;
}

}  // namespace quorvane::history
