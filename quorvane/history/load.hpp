// The saved rounds read back from the `rounds` folder, and the resource that
// caches them for the menu's history page.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/history/records.hpp"

namespace quorvane::inline history {

struct SavedRound {
  std::filesystem::path path;
  RoundRecord record;
  friend bool operator==(const SavedRound&, const SavedRound&) = default;
};

// Engine resource of the history page.
struct History {
  std::vector<SavedRound> rounds;  // ascending path order
  bool loaded = false;             // read since the last round ended
  std::optional<std::string> status;  // message of the last export
  std::optional<std::size_t> open_card;  // open round card, position in `rounds`
};

// Every readable round file (extension exactly "json") in `folder`, in
// ascending path order. A folder that cannot be listed gives an empty list;
// files that cannot be read or are not round records are left out.
std::vector<SavedRound> load_rounds_from(const std::filesystem::path& folder);

// The same for the `rounds` folder of the data folder.
std::vector<SavedRound> load_rounds();

}  // namespace quorvane::history
