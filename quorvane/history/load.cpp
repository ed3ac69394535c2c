#include "quorvane/history/load.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "quorvane/history/file.hpp"

namespace quorvane::inline history {

std::vector<SavedRound> load_rounds_from(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return {};
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;  // keep what was listed so far
    const std::filesystem::path& p = it->path();
    if (p.extension().native() == ".json") paths.push_back(p);
  }
  std::sort(paths.begin(), paths.end());

  std::vector<SavedRound> rounds;
  rounds.reserve(paths.size());
  for (std::filesystem::path& p : paths) {
    if (auto record = read_round_file(p)) rounds.push_back(SavedRound{std::move(p), std::move(*record)});
  }
  return rounds;
}

std::vector<SavedRound> load_rounds() { return load_rounds_from(rounds_dir()); }

}  // namespace quorvane::history
