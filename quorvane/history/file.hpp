// The round history file: one pretty-printed JSON `RoundRecord` per round in
// the `rounds` folder of the data folder, its text form, and its strict
// reading.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "quorvane/history/records.hpp"

namespace quorvane::inline history {

// "rounds" in the data folder.
std::filesystem::path rounds_dir();

// The file's text: two-space indent, keys in record order, every key written
// (absent values as null), no line break at the end.
std::string write_round_record(const RoundRecord& record);

// Reads a file's bytes: exactly one JSON object (blanks around it allowed)
// holding a round record. Keys may come in any order, unknown keys are
// ignored; a repeated key, a missing required key, or a value of the wrong
// form makes the whole file unreadable.
json::Result<RoundRecord> read_round_record(std::string_view bytes);

// Reads the file at `path`; none when it cannot be read or does not hold a
// round record.
std::optional<RoundRecord> read_round_file(const std::filesystem::path& path);
// The same, or the French text of why it cannot be used.
std::expected<RoundRecord, std::string> read_round_file_checked(const std::filesystem::path& path);

// Creates the file's folder (with its parents) and writes the record's text
// to "<path>.tmp", then puts it in place of `path`: a crash or a full disk
// mid-write leaves the previous file whole. Fails with a French text.
std::expected<void, std::string> write_round_file(const std::filesystem::path& path, const RoundRecord& record);

}  // namespace quorvane::history
