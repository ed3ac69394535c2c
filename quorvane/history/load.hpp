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

// A round file that is there but cannot be used (unreadable, truncated,
// not a round record): the history page shows it as damaged.
struct DamagedRound {
  std::filesystem::path path;
  std::string error;  // French
  friend bool operator==(const DamagedRound&, const DamagedRound&) = default;
};

// Engine resource of the history page.
struct History {
  std::vector<SavedRound> rounds;  // ascending path order
  std::vector<DamagedRound> damaged;  // ascending path order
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

// Every round file of the folder: the readable ones and the damaged ones,
// each list in ascending path order.
struct RoundsRead {
  std::vector<SavedRound> rounds;
  std::vector<DamagedRound> damaged;
};
RoundsRead read_rounds_from(const std::filesystem::path& folder);
RoundsRead read_rounds();

// Reads the `rounds` folder into the resource unless it is already loaded
// (the history page and the bag option share the list).
void ensure_loaded(History& history);

}  // namespace quorvane::history
