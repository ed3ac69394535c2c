// The practice records file "challenges.json": reading, writing and the
// entry rules of its boards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

// "YYYY-MM-DD HH:MM" (UTC) of a moment in seconds since 1970.
std::string practice_date_text(std::uint64_t unix_seconds);
// The same for the system clock now.
std::string practice_date_now();

// "challenges.json" in the data folder.
std::filesystem::path challenges_path();

// The records as JSON (keys in file order) and back.
json::Value store_to_json(const ChallengeStore& store);
json::Result<ChallengeStore> store_from_json(const json::Value& v);
// The file's text: pretty-printed, two-space indent, no final line break.
std::string store_text(const ChallengeStore& store);

// What reading the records file found: the records, and whether a file
// was there that did not read (its records must not be written over).
struct StoreRead {
  ChallengeStore store;
  bool damaged = false;
};
// Reads the records; a missing, unreadable or damaged file gives the empty
// store (`damaged` tells the last two apart from a missing one). Never fails.
StoreRead read_store(const std::filesystem::path& path);
ChallengeStore load_store(const std::filesystem::path& path);

// Moves a records file that did not read out of the way of the next save:
// "<name>.invalid", or "<name>.invalid.2", ".3"… so that no earlier copy is
// ever written over. The new path, or the French reason it stayed.
std::expected<std::filesystem::path, std::string> keep_store_aside(const std::filesystem::path& path);

// Creates the folder, writes "<name>.tmp" and renames it over the target.
std::expected<void, std::string> save_store(const ChallengeStore& store, const std::filesystem::path& path);

// Keeps the entry when it is the player's first or strictly better score
// for the test (replacing the old one in place). True when kept.
bool record_best(ChallengeStore& store, BestScore entry);

// Enters a distance-challenge result; the challenge keeps its ten best
// (rating down, then mean miss up, ties in entry order). The new entry's
// rank from 1, or none when it was not kept.
std::optional<std::size_t> record_distance(ChallengeStore& store, DistanceScore entry);

// The results of one challenge, best rating first (ties in stored order).
std::vector<const DistanceScore*> distance_board(const ChallengeStore& store, std::uint64_t challenge);

// Enters a drive into the ten-drive board (longest first, ties in entry
// order). The new drive's rank from 1, or none when it was cut.
std::optional<std::size_t> record_long_drive(ChallengeStore& store, DriveScore entry);

// Adds an Operation 36 round to the player's progress (created at the
// round's level); a passed round at or above the stored level raises it to
// min(level + 1, max_level). The player's level afterwards.
std::uint64_t record_op36(ChallengeStore& store, const std::string& player, Op36Round round, bool passed,
                          std::uint64_t max_level);

// Appends a ladder result, keeping the newest 50.
void record_ladder(ChallengeStore& store, LadderScore entry);
// Replaces the player's bag record with the new one, at the end.
void record_bag(ChallengeStore& store, BagRecord entry);

}  // namespace quorvane::practice
