// The pure side of the set-up and settings forms: the texts sliders show for
// their values, the adapter through which a slider edits a single-precision
// field, the choice lists placed by the settings tabs, the HUD tile picker's
// rule, the conditions texts and the set-up check shown before a launch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/menu/theme.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::menu {

namespace forms {

// ---- slider value texts ----

// "complète" from 0.99 on, else "{:.0} %" of value x 100.
std::string percent_or_complete(double value);
// "Souple", "Moyen", "Ferme", "Très ferme", "Links" for 0..4 (truncated;
// negatives give "Souple", values past 4 give "Links").
std::string firmness_name(double value);
// "{:.0} %" of value x 100.
std::string percent(double value);
// "14h05": the value in hours rounded to the nearest minute.
std::string clock(double value);

// The get/set adapter of a slider over a single-precision field.
struct F32Value {
  float* field = nullptr;
  double get() const { return static_cast<double>(*field); }
  // Stores the value rounded to single precision and returns what was stored.
  double set(double value) const;
};
inline F32Value f32_value(float& field) { return F32Value{&field}; }

// ---- choice lists ----

template <class T>
struct Choice {
  T value;
  std::string_view label;
};

inline constexpr std::string_view units_metric_label = "Métrique (m, km/h)";
inline constexpr std::string_view units_imperial_label = "Impérial (yards, mph, pieds)";
inline constexpr std::string_view tracer_thick_label = "épais";

// In list order: Jaune, Rouge, Bleu, Vert, Blanc, Aucun.
const std::array<Choice<TracerColor>, 6>& tracer_choices();
std::string_view tracer_name(TracerColor colour);
const std::array<Choice<GraphicsQuality>, 4>& graphics_choices();
const std::array<Choice<std::uint64_t>, 3>& putting_choices();
const std::array<Choice<WindPreset>, 5>& wind_choices();
std::string_view wind_label(WindPreset preset);

// The check-box label of each HUD tile, in tile order.
inline constexpr std::size_t hud_tile_count = 28;
std::string_view hud_tile_label(HudTile tile);
HudTile hud_tile_at(std::size_t index);  // index < hud_tile_count
inline constexpr std::size_t max_picked_tiles = 12;
// The picker's rule for one box: ticking appends the tile while fewer than 12
// are listed (else nothing changes); unticking removes every occurrence.
void set_tile(std::vector<HudTile>& tiles, HudTile tile, bool ticked);
bool tile_shown(const std::vector<HudTile>& tiles, HudTile tile);

// ---- conditions ----

// "soft" 0, "firm" 2, "very_firm" 3, "links" 4, anything else 1.
std::uint64_t firmness_level(std::string_view text);
// "N", "NE", ... "NO" for the direction the wind comes from, in degrees.
std::string_view compass_label(double from_deg);
// "venant de (°) " followed by the compass label.
std::string wind_direction_text(double from_deg);

// The manual altitude check box: ticking starts at 0 m when nothing is
// stored, unticking forgets the altitude.
void set_manual_altitude(Settings& settings, bool ticked);

inline constexpr std::string_view light_hint =
    "L'heure et les nuages se voient en direct sur le parcours derrière le menu.";

// ---- set-up check ----

// The problem the launch step shows for this set-up, if any.
std::optional<std::string> setup_problem(const GameSetup& setup);

}  // namespace forms
}  // namespace quorvane::menu
