// Saving a finished drill's results into the practice records (and the bag
// measure into the player's profile), with the toasts about records.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "quorvane/practice/types.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

struct SaveContext {
  std::filesystem::path records_path;   // challenges.json
  // Writes settings and profiles; the French reason when nothing was written.
  std::function<std::expected<void, std::string>()> save_config;
  std::uint64_t now = 0;                // seconds since 1970 (UTC)
  // Set while the records file found at start-up did not read: it is kept
  // aside before the first write (cleared then).
  bool* store_damaged = nullptr;
};

// The saving context of the practice systems: "challenges.json" in the data
// folder, the configuration file written with the settings and profiles
// (which must outlive the context), the set-up's damaged-records flag.
SaveContext records_save_context(const Settings& settings, Profiles& profiles, const ConfigAccess* access,
                                 PracticeSetup& setup, std::uint64_t now);

// Writes the records file. A damaged file found at start-up is first moved
// aside (with a toast naming the copy) and is never written over: when it
// cannot be moved, nothing is written.
std::expected<void, std::string> write_records(const ChallengeStore& store, const SaveContext& ctx, Toasts& toasts);

// Once per drill (sets `saved`): enters the results by the drill's kind,
// then writes the records file. Toasts tell records, ranks and failures.
void save_results(ActiveDrill& drill, ChallengeStore& store, Profiles& profiles, const Settings& settings,
                  Toasts& toasts, const SaveContext& ctx);

}  // namespace quorvane::practice
