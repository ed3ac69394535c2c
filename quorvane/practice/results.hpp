// Saving a finished drill's results into the practice records (and the bag
// measure into the player's profile), with the toasts about records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "quorvane/practice/types.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

struct SaveContext {
  std::filesystem::path records_path;   // challenges.json
  std::function<void()> save_config;    // writes settings and profiles
  std::uint64_t now = 0;                // seconds since 1970 (UTC)
};

// Once per drill (sets `saved`): enters the results by the drill's kind,
// then writes the records file. Toasts tell records, ranks and failures.
void save_results(ActiveDrill& drill, ChallengeStore& store, Profiles& profiles, const Settings& settings,
                  Toasts& toasts, const SaveContext& ctx);

}  // namespace quorvane::practice
