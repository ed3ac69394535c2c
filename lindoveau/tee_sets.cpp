/*
 * Picks one tee per hole for whole-course sets, as indices into each hole's tees, in hole order.
 * Grouping by colour is tried first when at least half the holes have a coloured tee; if that
 * gives nothing, tees are chosen by relative position. Both helpers leave the total length at
 * zero, and the entry point then fills it, sorts on it and drops repeated neighbours. The helpers
 * rely on the entry point having turned away an empty course and holes without tees.
 */
#include "lindoveau/tee_sets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "common/rounding.hpp"

namespace lindoveau::extras {
namespace {

// Row k - 1 holds k names; the rest of a row is null, so the second index must stay below k.
constexpr std::array<std::array<const char*, 5>, 5> fixed_names = {{
    {"standard"},
    {"back", "forward"},
    {"back", "middle", "forward"},
    {"championship", "back", "middle", "forward"},
    {"championship", "back", "middle", "forward", "junior"},
}};

// Maps a fraction of the tee order to an index: n = 4 and 0.6 give 1.8, so index 2. n must be at
// least 1, since n - 1 is unsigned and would wrap.
std::uint64_t position_at(std::size_t n, double fraction) {
  const double at = common::round_half_away(static_cast<double>(n - 1) * fraction);
  return std::min<std::uint64_t>(n - 1, static_cast<std::uint64_t>(std::max(at, 0.0)));
}

std::vector<vask::TeeSet> colour_sets(std::span<const infer::HolePlan> holes) {
  const std::size_t n_holes = holes.size();
  std::vector<std::pair<std::string, std::size_t>> colours;
  for (const auto& hole : holes) {
    std::vector<std::string> own;
    for (const auto& tee : hole.tees) {
      if (tee.colour) own.push_back(*tee.colour);
    }
    // Two tees of one colour on a hole must count once, as the threshold below counts holes.
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (const auto& c : own) {
      auto it = std::find_if(colours.begin(), colours.end(), [&](const auto& e) { return e.first == c; });
      if (it == colours.end()) {
        colours.emplace_back(c, 1);
      } else {
        ++it->second;
      }
    }
  }
  std::vector<vask::TeeSet> sets;
  for (const auto& [colour, count] : colours) {
    // Doubling avoids integer division: of 18 holes, 9 keep a colour and 8 drop it.
    if (2 * count < n_holes) continue;
    std::vector<std::optional<std::uint64_t>> first(n_holes);
    double sum = 0.0;
    std::size_t with = 0;
    for (std::size_t h = 0; h < n_holes; ++h) {
      const auto& tees = holes[h].tees;
      for (std::size_t k = 0; k < tees.size(); ++k) {
        if (tees[k].colour == colour) {
          first[h] = k;
          // A lone tee has no relative position, so it counts as the middle; this also avoids 0 /
          // 0.
          sum += tees.size() == 1 ? 0.5 : static_cast<double>(k) / static_cast<double>(tees.size() - 1);
          ++with;
          break;
        }
      }
    }
    const double mu = sum / static_cast<double>(with);
    vask::TeeSet set{colour, colour, {}, 0.0};
    for (std::size_t h = 0; h < n_holes; ++h) {
      // A hole lacking the colour gets the tee at the colour's mean position.
      set.holes.push_back(first[h] ? *first[h] : position_at(holes[h].tees.size(), mu));
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

std::vector<vask::TeeSet> position_sets(std::span<const infer::HolePlan> holes) {
  const std::size_t n_holes = holes.size();
  std::vector<std::size_t> counts;
  for (const auto& hole : holes) counts.push_back(hole.tees.size());
  std::sort(counts.begin(), counts.end());
  // Upper median of the tee counts: 1, 2, 3, 4 gives 3 sets. The clamp matches the five rows of
  // names.
  const std::size_t k = std::clamp<std::size_t>(counts[n_holes / 2], 1, 5);
  std::vector<vask::TeeSet> sets;
  for (std::size_t i = 0; i < k; ++i) {
    const double f = k == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(k - 1);
    vask::TeeSet set{fixed_names[k - 1][i], std::nullopt, {}, 0.0};
    std::vector<std::string> chosen_colours;
    for (const auto& hole : holes) {
      const std::uint64_t pos = position_at(hole.tees.size(), f);
      set.holes.push_back(pos);
      if (hole.tees[pos].colour) chosen_colours.push_back(*hole.tees[pos].colour);
    }
    std::sort(chosen_colours.begin(), chosen_colours.end());
    std::size_t best_run = 0;
    const std::string* best = nullptr;
    for (std::size_t a = 0; a < chosen_colours.size();) {
      std::size_t b = a;
      while (b < chosen_colours.size() && chosen_colours[b] == chosen_colours[a]) ++b;
      // With >= a later run wins a tie, so four blue and four red give red.
      if (b - a >= best_run) {
        best_run = b - a;
        best = &chosen_colours[a];
      }
      a = b;
    }
    // The colour must cover 60% of the holes: of 18, 11 pass (55 >= 54) and 10 do not.
    if (best && 5 * best_run >= 3 * n_holes) set.color = *best;
    sets.push_back(std::move(set));
  }
  return sets;
}

}  // namespace

std::vector<vask::TeeSet> tee_sets(std::span<const infer::HolePlan> holes) {
  const std::size_t n_holes = holes.size();
  if (n_holes == 0) return {};
  if (std::any_of(holes.begin(), holes.end(), [](const auto& h) { return h.tees.empty(); })) return {};

  const std::size_t coloured = static_cast<std::size_t>(std::count_if(holes.begin(), holes.end(), [](const auto& h) {
    return std::any_of(h.tees.begin(), h.tees.end(), [](const auto& t) { return t.colour.has_value(); });
  }));
  std::vector<vask::TeeSet> sets;
  if (2 * coloured >= n_holes) sets = colour_sets(holes);
  // Also reached when colours are common but no single one covers half the holes.
  if (sets.empty()) sets = position_sets(holes);

  for (auto& set : sets) {
    double sum = 0.0;
    for (std::size_t h = 0; h < n_holes; ++h) sum += holes[h].tees[set.holes[h]].length_m;
    set.total_length_m = common::round_half_away(10.0 * sum) / 10.0;
  }
  // Stable, so sets of equal length keep the order in which they were built.
  std::stable_sort(sets.begin(), sets.end(),
                   [](const auto& a, const auto& b) { return a.total_length_m > b.total_length_m; });
  std::vector<vask::TeeSet> out;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // Within a run of identical picks the first set survives, with its name and colour.
    if (i > 0 && sets[i].holes == sets[i - 1].holes) continue;
    out.push_back(sets[i]);
  }
  return out;
}

}  // namespace lindoveau::extras
