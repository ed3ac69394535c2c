// Spreadsheet exports of the saved rounds: `parties.csv` (one line per player
// and round) and `coups.csv` (one line per shot), ";"-separated with decimal
// commas, text fields always quoted, a UTF-8 byte-order mark and line feeds.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "quorvane/history/load.hpp"

namespace quorvane::inline history {

struct HistoryCsv {
  std::string parties;  // header and lines, without the byte-order mark
  std::string coups;
};

// Both texts for the rounds, in list order.
HistoryCsv history_csv_texts(std::span<const SavedRound> rounds);

// Writes both files (byte-order mark first) into `folder`, created with its
// parents, replacing any earlier export. Returns the folder, or a French
// text of the file-system error. `coups.csv` is left as it was when
// `parties.csv` fails; `parties.csv` keeps its new content when `coups.csv`
// fails.
std::expected<std::filesystem::path, std::string> export_csv_to(const std::filesystem::path& folder,
                                                                 std::span<const SavedRound> rounds);

// The same into the `export` folder of the data folder.
std::expected<std::filesystem::path, std::string> export_csv(std::span<const SavedRound> rounds);

}  // namespace quorvane::history
