/*
 * Turns metres and metres per second into short display texts, and handles the words for graphics
 * quality and hole selections. The formatters choose the unit system from settings.metric, convert
 * with the constants below and leave rounding and layout to with_unit. It receives the unrounded
 * quotient, so a value is rounded only once.
 */
#include "quorvane/settings/units.hpp"

#include <charconv>

#include "common/format.hpp"
#include "common/unicode_case.hpp"

namespace quorvane::inline settings {
namespace {

constexpr double metres_per_yard = 0.9144;
constexpr double metres_per_foot = 0.3048;
constexpr double metres_per_second_per_mph = 0.44704;

// The value rounded to `decimals` places (exact value of the double, ties to
// even), a point as separator, then one blank and the unit.
std::string with_unit(double value, int decimals, std::string_view unit) {
  // The largest finite double has 309 digits before the point; with a sign, the point and the
  // single decimal that callers ask for at most, it still fits.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, res.ptr);
  out += ' ';
  out += unit;
  return out;
}

}  // namespace

std::string dist_text(const Settings& settings, double metres) {
  if (settings.metric) {
    // The limit is tested on the unrounded value: 9.96 keeps its decimal and reads "10.0 m", while
    // 10.0 reads "10 m".
    return metres < 10.0 ? with_unit(metres, 1, "m") : with_unit(metres, 0, "m");
  }
  if (metres < 10.0 * metres_per_yard) return with_unit(metres / metres_per_foot, 0, "ft");
  return with_unit(metres / metres_per_yard, 0, "yd");
}

std::string long_dist_text(const Settings& settings, double metres) {
  if (settings.metric) return with_unit(metres, 0, "m");
  return with_unit(metres / metres_per_yard, 0, "yd");
}

std::string short_dist_text(const Settings& settings, double metres) {
  if (settings.metric) return with_unit(metres, 0, "m");
  return with_unit(metres / metres_per_foot, 0, "ft");
}

std::string speed_text(const Settings& settings, double metres_per_second) {
  if (settings.metric) return with_unit(metres_per_second * 3.6, 0, "km/h");
  return with_unit(metres_per_second / metres_per_second_per_mph, 0, "mph");
}

std::string speed_text_fine(const Settings& settings, double metres_per_second) {
  if (settings.metric) return with_unit(metres_per_second * 3.6, 0, "km/h");
  // 10 m/s is about 22.37 mph, so this gives 22.4 where speed_text gives 22.
  return with_unit(metres_per_second / metres_per_second_per_mph, 1, "mph");
}

std::optional<GraphicsQuality> parse_graphics_quality(std::string_view word) {
  // Lower-casing covers accented letters, so "ÉLEVÉ" matches; "Elevé" becomes "elevé", which is
  // neither accepted spelling.
  const std::string lower = common::to_lower(word);
  if (lower == "low" || lower == "bas") return GraphicsQuality::Low;
  if (lower == "medium" || lower == "moyen") return GraphicsQuality::Medium;
  if (lower == "high" || lower == "eleve" || lower == "élevé") return GraphicsQuality::High;
  if (lower == "ultra") return GraphicsQuality::Ultra;
  return std::nullopt;
}

std::string holes_label(const HoleSelection& holes) {
  switch (holes.kind) {
    case HoleSelectionKind::All:
      return "Tous les trous";
    case HoleSelectionKind::Front:
      return "Aller (1 à 9)";
    case HoleSelectionKind::Back:
      return "Retour (10 à 18)";
    // Range leaves the switch because its label alone needs the first and last holes.
    case HoleSelectionKind::Range:
      break;
  }
  return common::format("Trous {} à {}", holes.first, holes.last);
}

}  // namespace quorvane::settings
