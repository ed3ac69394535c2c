// Turning a practice mode into the running drill: its players, its run,
// its title and the announcement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quorvane/practice/types.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

// The title of a running drill.
std::string practice_mode_title(const DrillRun& run);

// The practice players: trimmed names of the game set-up, empty ones
// skipped, at most n; "Joueur 1" when none is left.
std::vector<std::string> drill_players(std::span<const PlayerSetup> players, std::size_t n);

// One start level per player: the mode's level, else the player's stored
// progress, else 0; capped at 5.
std::vector<std::uint64_t> op36_start_levels(std::span<const std::string> players, const Op36Mode& mode,
                                             const ChallengeStore& store);

// A non-zero seed that differs between calls.
std::uint64_t fresh_seed();

// What the drill is played on.
struct DrillContext {
  std::span<const PlayerSetup> players;  // the game set-up's players
  const ChallengeStore* store = nullptr;  // for Operation 36 levels
  std::string course_id;    // "Practice" for the built-in range
  std::string course_name;  // the drill's venue
  std::uint64_t round_holes = 9;
  std::uint64_t seed = 0;   // used for seeds of 0; fresh_seed() when 0 too
};

// The running drill of a mode (none for the plain range), with its
// announcement text in `last_message` left empty: the caller toasts
// practice_mode_title.
std::optional<ActiveDrill> build_drill(const PracticeMode& mode, const DrillContext& ctx);

}  // namespace quorvane::practice
