// Short texts of distances and speeds in the user's units (metric, or yards,
// feet and miles per hour), and the reading of a graphics-quality word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quorvane/settings/settings.hpp"

namespace quorvane::inline settings {

// Distance: metric below 10 m with one decimal ("9.5 m"), else whole metres;
// imperial below 9.144 m (10 yd) in whole feet, else whole yards.
std::string dist_text(const Settings& settings, double metres);
// Distance in whole metres or whole yards.
std::string long_dist_text(const Settings& settings, double metres);
// Distance in whole metres or whole feet.
std::string short_dist_text(const Settings& settings, double metres);
// Speed in whole km/h or whole mph.
std::string speed_text(const Settings& settings, double metres_per_second);
// Speed in whole km/h, or mph with one decimal.
std::string speed_text_fine(const Settings& settings, double metres_per_second);

// The French label of a holes selection: "Tous les trous", "Aller (1 à 9)",
// "Retour (10 à 18)" or "Trous 3 à 7".
std::string holes_label(const HoleSelection& holes);

// The quality named by a word of the command line, after full Unicode
// lower-casing: "low"/"bas", "medium"/"moyen", "high"/"eleve"/"élevé",
// "ultra". Any other word gives none.
std::optional<GraphicsQuality> parse_graphics_quality(std::string_view word);

}  // namespace quorvane::settings
