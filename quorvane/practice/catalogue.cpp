/*
 * Holds the fixed lists of practice situations and turns them, or a drill's settings, into the
 * DrillStation lists that the drills play through. Distances are kept in metres throughout; yards
 * matter only for rounding and for labels. The generated drills draw from a seeded generator, so
 * the same settings and seed give the same targets as long as the number and order of draws stay
 * the same. The Operation 36 distances and texts at the end share one table of levels.
 */
#include "quorvane/practice/catalogue.hpp"

#include <algorithm>

#include "common/format.hpp"
#include "common/random.hpp"
#include "common/rounding.hpp"

namespace quorvane::practice {

namespace {
constexpr double yard = 0.9144;
using L = StationLie;
}  // namespace

// A row's position is its index for challenge_index and distance_challenge_stations, so inserting
// or moving a row changes what an index selects. The distances are exact conversions: 10 ft is
// 3.048 m and 10 yd is 9.144 m.
const std::array<CatalogueRow, 15>& distance_challenges() {
  static const std::array<CatalogueRow, 15> rows{{
      {"Putt de 10 ft", 3.048, L::Green},
      {"Putt de 20 ft", 6.096, L::Green},
      {"Putt de 40 ft", 12.192, L::Green},
      {"Chip de 10 yd", 9.144, L::Fringe},
      {"Chip de 20 yd", 18.288, L::Rough},
      {"Pitch de 30 yd", 27.432, L::Fairway},
      {"Pitch de 50 yd", 45.72, L::Fairway},
      {"Wedge de 75 yd", 68.58, L::Fairway},
      {"Approche de 100 yd", 91.44, L::Fairway},
      {"Approche de 125 yd", 114.3, L::Fairway},
      {"Approche de 150 yd", 137.16, L::Fairway},
      {"Approche de 175 yd", 160.02, L::Fairway},
      {"Longue approche de 200 yd", 182.88, L::Fairway},
      {"Bois de 225 yd", 205.74, L::Tee},
      {"Bois de 250 yd", 228.6, L::Tee},
  }};
  return rows;
}

const std::array<CatalogueRow, 13>& playground_situations() {
  static const std::array<CatalogueRow, 13> rows{{
      {"Putt court (10 ft)", 3.048, L::Green},
      {"Putt moyen (25 ft)", 7.62, L::Green},
      {"Long putt (50 ft)", 15.24, L::Green},
      {"Chip d'avant-green (10 yd)", 9.144, L::Fringe},
      {"Chip du rough (20 yd)", 18.288, L::Rough},
      {"Bunker de green (15 yd)", 13.716, L::Bunker},
      {"Pitch (30 yd)", 27.432, L::Fairway},
      {"Pitch du rough (45 yd)", 41.148, L::Rough},
      {"Bunker de fairway (40 yd)", 36.576, L::Bunker},
      {"Wedge (70 yd)", 64.008, L::Fairway},
      {"Approche (100 yd)", 91.44, L::Fairway},
      {"Approche du rough (140 yd)", 128.016, L::Rough},
      {"Longue approche (180 yd)", 164.592, L::Fairway},
  }};
  return rows;
}

// The match is exact, including case and accents.
std::optional<std::size_t> challenge_index(std::string_view label) {
  const auto& rows = distance_challenges();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].label == label) return i;
  return std::nullopt;
}

bool is_distance_challenge(std::string_view label) { return challenge_index(label).has_value(); }

namespace {
DrillStation station_of(const CatalogueRow& row, std::uint32_t attempts) {
  DrillStation s;
  s.label = std::string(row.label);
  s.distance_m = row.distance_m;
  s.lateral_m = 0.0;
  // Zero attempts would make a station that cannot be played, so it becomes one.
  s.attempts = std::max<std::uint32_t>(attempts, 1);
  s.measure = ShotMeasure::Total;
  s.lie = row.lie;
  s.club = no_club;
  return s;
}

// Whole yards or whole metres (halves away from zero), at least 2 m.
double rounded_distance(double d, bool yards) {
  // In yards, 100 m is 109.36 yd, rounds to 109 yd and comes back as 99.67 m. The 2 m floor is
  // applied after rounding, so the shortest targets need not be whole yards.
  const double r = yards ? common::round_half_away(d / yard) * yard : common::round_half_away(d);
  return std::max(r, 2.0);
}

// Exactly 180 m still counts as fairway, the same limit as the ladder in drill_layout.
StationLie lie_for(double d) { return d > 180.0 ? StationLie::Tee : StationLie::Fairway; }
}  // namespace

std::vector<DrillStation> distance_challenge_stations(std::span<const std::size_t> chosen, std::uint32_t attempts) {
  std::vector<DrillStation> out;
  const auto& rows = distance_challenges();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (chosen.empty() || std::find(chosen.begin(), chosen.end(), i) != chosen.end())
      out.push_back(station_of(rows[i], attempts));
  return out;
}

std::vector<DrillStation> playground_stations(std::uint32_t attempts) {
  std::vector<DrillStation> out;
  for (const auto& row : playground_situations()) out.push_back(station_of(row, attempts));
  return out;
}

std::uint64_t drill_seed_state(std::uint64_t seed) { return common::seed_by_golden_odd(seed); }

// Only the text is rounded; the caller's distance is unchanged.
std::string whole_distance_text(double metres, bool yards) {
  return yards ? common::format("{:.0} yd", metres / yard) : common::format("{:.0} m", metres);
}

std::vector<DrillStation> dynamic_hole_targets(const DynamicSetup& setup) {
  common::Xorshift64Star rng{drill_seed_state(setup.seed)};
  const std::uint32_t count = std::max<std::uint32_t>(setup.targets, 1);
  // The two limits may come in either order.
  const double lo = std::min(setup.min_m, setup.max_m);
  const double hi = std::max(setup.min_m, setup.max_m);
  std::vector<DrillStation> out;
  for (std::uint32_t t = 0; t < count; ++t) {
    double d;
    // A given distance is used for every target, unrounded but at least 2 m, and takes no draw.
    // The sideways draw below still happens, so targets differ in direction alone.
    if (setup.builder) {
      d = std::max(*setup.builder, 2.0);
    } else {
      const double u = rng.next_unit();
      d = rounded_distance(lo + u * (hi - lo), setup.yards);
    }
    const double v = rng.next_unit();
    DrillStation s;
    s.label = whole_distance_text(d, setup.yards);
    s.distance_m = d;
    // Maps v to a side offset of at most 12% of the distance, capped at 12 m from 100 m on. For d
    // = 50 and v = 0.75 the limit is 6 m and the offset +3 m.
    s.lateral_m = std::min(0.12 * d, 12.0) * (2.0 * v - 1.0);
    s.attempts = std::max<std::uint32_t>(setup.shots_per_target, 1);
    s.measure = ShotMeasure::Total;
    s.lie = lie_for(d);
    out.push_back(std::move(s));
  }
  return out;
}

// Makes the stations from first up to but not including end. The generator's state comes in and
// goes back through state, so a later call continues the random sequence instead of repeating it.
std::vector<DrillStation> sixty_stations(const SixtySetup& setup, std::uint64_t& state, std::size_t first,
                                         std::size_t end) {
  common::Xorshift64Star rng{state};
  const double lo = std::min(setup.random_min, setup.random_max);
  const double hi = std::max(setup.random_min, setup.random_max);
  std::vector<DrillStation> out;
  for (std::size_t i = first; i < end; ++i) {
    const double c = setup.random ? lo + rng.next_unit() * (hi - lo)
                                  : setup.first + static_cast<double>(i) * setup.step;
    const double d = rounded_distance(c, setup.yards);
    DrillStation s;
    s.label = whole_distance_text(d, setup.yards);
    s.distance_m = d;
    s.attempts = 6;
    s.measure = setup.measure;
    s.lie = lie_for(d);
    out.push_back(std::move(s));
  }
  state = rng.state;
  return out;
}

std::optional<double> op36_level_distance(std::uint64_t level) {
  static constexpr std::array<double, 5> yards{25, 50, 100, 150, 200};
  // Levels past the table have no distance, which the callers read as the full start. Level 0 is
  // 22.86 m and level 4 is 182.88 m.
  if (level >= yards.size()) return std::nullopt;
  return yards[level] * yard;
}

std::string op36_level_text(std::uint64_t level, bool metric) {
  const auto d = op36_level_distance(level);
  if (!d) return "départ complet";
  const double yd = *d / yard;
  // Level 1 reads "50 yd (46 m)" in metric and "50 yd" otherwise.
  return metric ? common::format("{:.0} yd ({:.0} m)", yd, *d) : common::format("{:.0} yd", yd);
}

std::string op36_goal_text(std::uint64_t holes) {
  // Four strokes a hole, so 9 holes give a goal of 36.
  return common::format("Objectif : {} ou moins sur {} trous.", 4 * holes, holes);
}

}  // namespace quorvane::practice
