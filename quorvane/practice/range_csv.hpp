// The practice log as one comma-separated file per export, with English
// column names and units (metric or imperial), for spreadsheets and launch
// monitor analysis tools.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

// The text unchanged when it holds no line feed, carriage return, double
// quote or comma and does not begin like a formula; otherwise enclosed in
// double quotes with inner ones doubled, a formula kept as text by a leading
// apostrophe inside the quotes (the same cell rule as the round history's
// export). Player names and device names come from files and the network.
std::string csv_field(std::string_view text);

// "practice-YYYY-MM-DD_HH-MM-SS.csv" for a time in seconds since 1970 (UTC).
std::string practice_csv_name(std::uint64_t unix_seconds);

// The header line and one line per shot, each ending with a line feed.
std::string practice_csv_text(std::span<const practice::PracticeShot> shots, bool metric);

// Creates `folder` with its parents and writes the file named for `time`,
// replacing one of the same name. Returns the file's path, or a French text
// of the file-system error.
std::expected<std::filesystem::path, std::string> export_practice_csv(const std::filesystem::path& folder,
                                                                      std::span<const practice::PracticeShot> shots,
                                                                      bool metric, std::uint64_t time);

}  // namespace quorvane::practice
