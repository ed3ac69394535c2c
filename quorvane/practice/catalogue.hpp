// The fixed content of the practice modes and the builders that turn a
// mode's settings into stations: the fifteen distance challenges, the
// thirteen Playground situations, the dynamic-hole targets, the 60-shot
// test and the Operation 36 levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

struct CatalogueRow {
  std::string_view label;
  double distance_m = 0.0;
  StationLie lie = StationLie::Fairway;
};

// The fifteen distance challenges, index 0..14.
const std::array<CatalogueRow, 15>& distance_challenges();
// The thirteen situations of The Playground.
const std::array<CatalogueRow, 13>& playground_situations();

// True when the label is exactly one of the fifteen challenge labels.
bool is_distance_challenge(std::string_view label);
// The challenge's index from its label.
std::optional<std::size_t> challenge_index(std::string_view label);

// One station per chosen challenge in challenge order (all fifteen when
// none is chosen); attempts 0 counts as 1; judged at rest.
std::vector<DrillStation> distance_challenge_stations(std::span<const std::size_t> chosen, std::uint32_t attempts);
// The thirteen Playground stations; attempts 0 counts as 1.
std::vector<DrillStation> playground_stations(std::uint32_t attempts);

// The seed state of the random distances: seed x golden ratio, lowest bit set.
std::uint64_t drill_seed_state(std::uint64_t seed);

// "{:.0} yd" of metres / 0.9144 in yards, else "{:.0} m".
std::string whole_distance_text(double metres, bool yards);

// The dynamic-hole targets (fixed distance when `builder` is set).
std::vector<DrillStation> dynamic_hole_targets(const DynamicSetup& setup);

// The 60-shot stations i in [first, end); `state` is the running random
// state (advanced by the random variant only).
std::vector<DrillStation> sixty_stations(const SixtySetup& setup, std::uint64_t& state, std::size_t first,
                                         std::size_t end);

// The start distance of an Operation 36 level (metres); none for level 5
// and above (the full tee).
std::optional<double> op36_level_distance(std::uint64_t level);
// "25 yd", "25 yd (23 m)" in metric, ... and "départ complet" from level 5.
std::string op36_level_text(std::uint64_t level, bool metric);
// "Objectif : {} ou moins sur {} trous." under the Operation 36 card.
std::string op36_goal_text(std::uint64_t holes);

}  // namespace quorvane::practice
