/*
 * Reduces tee colour words to one name per colour through a fixed alias table, and ranks the holes
 * of a course by difficulty to number them. fill_stroke_indexes drives the second half: it checks
 * the indexes already present, collects the holes without one, has difficulty_order rank them by
 * hole_difficulty and hands out the values still free. A course of 18 holes with no index at all
 * takes a separate path that alternates between the two nines.
 */
#include "lindoveau/infer_colours.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/unicode_space.hpp"
#include "lindoveau/invariant.hpp"
#include "lindoveau/text.hpp"

namespace lindoveau::infer {
namespace {

struct ColourRow {
  std::string_view canonical;
  std::array<std::string_view, 8> aliases;  // empty entries unused
};

// Aliases are compared for exact equality with the folded text, so each must be spelt as
// fold_lower returns it.
constexpr std::array<ColourRow, 10> colour_table = {{
    {"white", {"white", "blanc", "blanche", "#fff", "#ffffff", "weiss", "bianco", "blanco"}},
    {"yellow", {"yellow", "jaune", "#ff0", "#ffff00", "gelb", "giallo", "amarillo", ""}},
    {"blue", {"blue", "bleu", "bleue", "#00f", "#0000ff", "blau", "blu", "azul"}},
    {"red", {"red", "rouge", "#f00", "#ff0000", "rot", "rosso", "rojo", ""}},
    {"black", {"black", "noir", "noire", "#000", "#000000", "schwarz", "nero", "negro"}},
    {"green", {"green", "vert", "verte", "#0f0", "#00ff00", "#008000", "grun", "verde"}},
    {"gold", {"gold", "or", "dore", "", "", "", "", ""}},
    {"orange", {"orange", "#ffa500", "", "", "", "", "", ""}},
    {"silver", {"silver", "argent", "grey", "gray", "gris", "grise", "", ""}},
    {"purple", {"purple", "violet", "violette", "", "", "", "", ""}},
}};

// Lengths are in metres. The default also serves a par of 0, the initial value in InferredHole, so
// hole_difficulty never divides by zero.
double reference_length(std::uint32_t par) {
  switch (par) {
    case 3: return 160.0;
    case 4: return 360.0;
    case 5: return 470.0;
    default: return 560.0;
  }
}

}  // namespace

std::string tee_colour(std::string_view text) {
  std::string folded = text::fold_lower(common::trim(text));
  for (const ColourRow& row : colour_table) {
    for (std::string_view alias : row.aliases) {
      // Without the emptiness test, blank text would match the padding of a shorter row.
      if (!alias.empty() && alias == folded) return std::string(row.canonical);
    }
  }
  return folded;
}

std::optional<std::string> tee_tag_colour(const osm::Tags& tags) {
  for (const char* key : {"golf:tee", "tee", "colour", "color"}) {
    const auto it = tags.find(key);
    if (it == tags.end()) continue;
    const std::string& value = it->second;
    if (value.empty() || value == "no" || value == "yes") continue;
    // The first usable value ends the search even when the table does not know it.
    return tee_colour(value);
  }
  return std::nullopt;
}

double hole_difficulty(const InferredHole& hole) {
  LINDOVEAU_ENSURE(!hole.tees.empty(), "un trou a au moins un départ");
  // A par 4 of 378 m with two hazards scores 378 / 360 + 0.04 × 2 = 1.13.
  return hole.tees.front().length_m / reference_length(hole.par) + 0.04 * static_cast<double>(hole.hazards.size());
}

std::vector<std::size_t> difficulty_order(std::span<const InferredHole> holes, std::vector<std::size_t> positions) {
  std::vector<std::pair<double, std::size_t>> keyed;
  keyed.reserve(positions.size());
  for (std::size_t p : positions) keyed.emplace_back(hole_difficulty(holes[p]), p);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // strong_order ranks even NaN consistently, which a plain comparison would not, and
    // stable_sort requires a consistent order.
    return std::strong_order(b.first, a.first) < 0;  // hardest first
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) positions[i] = keyed[i].second;
  return positions;
}

std::vector<std::size_t> holes_without_index(std::span<const InferredHole> holes, std::size_t first,
                                             std::size_t last) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i < last && i < holes.size(); ++i) {
    if (!holes[i].handicap) out.push_back(i);
  }
  return out;
}

void fill_stroke_indexes(std::vector<InferredHole>& holes) {
  const std::size_t n = holes.size();
  if (n == 0 || n > 18) return;

  // One slot more than there are holes, so that an index from 1 to n addresses its own slot.
  std::vector<bool> used(n + 1, false);
  bool consistent = true;
  for (const InferredHole& h : holes) {
    if (!h.handicap) continue;
    const std::uint32_t v = *h.handicap;
    // The range tests must come before used[v], which is only valid up to n.
    if (v < 1 || v > n || used[v]) {
      consistent = false;
      break;
    }
    used[v] = true;
  }
  // One repeated or out-of-range value discards them all: 1, 1, 3 on three holes leaves all three
  // to be ranked afresh.
  if (!consistent) {
    for (InferredHole& h : holes) h.handicap.reset();
    std::fill(used.begin(), used.end(), false);
  }

  const std::vector<std::size_t> missing = holes_without_index(holes, 0, n);
  if (missing.empty()) return;

  auto give = [&](std::size_t pos, std::uint32_t value) {
    holes[pos].handicap = value;
    holes[pos].handicap_source = vask::Provenance::Estimated;
  };

  // The front nine takes 1, 3 … 17 and the back nine 2, 4 … 18, each hardest first, so consecutive
  // indexes fall on different halves.
  if (n == 18 && missing.size() == 18) {
    const auto front = difficulty_order(holes, holes_without_index(holes, 0, 9));
    const auto back = difficulty_order(holes, holes_without_index(holes, 9, 18));
    for (std::size_t i = 0; i < front.size(); ++i) give(front[i], static_cast<std::uint32_t>(2 * i + 1));
    for (std::size_t i = 0; i < back.size(); ++i) give(back[i], static_cast<std::uint32_t>(2 * i + 2));
    return;
  }

  std::vector<std::uint32_t> free_values;
  for (std::uint32_t v = 1; v <= n; ++v) {
    if (!used[v]) free_values.push_back(v);
  }
  const auto ordered = difficulty_order(holes, missing);
  // Free values ascend, so harder holes get lower ones. With 1 and 4 already set on four holes,
  // the harder remaining hole gets 2 and the other 3.
  for (std::size_t i = 0; i < ordered.size() && i < free_values.size(); ++i) give(ordered[i], free_values[i]);
}

}  // namespace lindoveau::infer
