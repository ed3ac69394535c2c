/*
 * Turns stored settings into the texts the menu shows and applies the small edit rules behind its
 * controls, without drawing anything. The choice functions return references to constant tables
 * that live for the whole program, and the tracer and wind names are looked up in those same
 * tables. Label lookups fall back to a default entry for values they do not know, except the HUD
 * tile conversions, which check the index. Edits act directly on the settings or list passed in,
 * and no other state is kept.
 */
#include "quorvane/menu/forms.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "common/rounding.hpp"
#include "common/saturating_cast.hpp"
#include "engine/check.hpp"
#include "quorvane/ui/tiles.hpp"

namespace quorvane::menu::forms {

std::string percent_or_complete(double value) {
  // The test comes before any rounding: 0.989 still gives "99 %", while 0.99 gives "complète".
  if (value >= 0.99) return "complète";
  return percent(value);
}

std::string firmness_name(double value) {
  static constexpr std::array<std::string_view, 5> names = {"Souple", "Moyen", "Ferme", "Très ferme",
                                                            "Links"};
  const auto level = common::saturating_cast<std::uint64_t>(std::trunc(value));
  // The level was truncated, not rounded, so 2.9 gives 2, "Ferme"; capping at the last index keeps
  // the lookup inside the table.
  return std::string(names[std::min<std::uint64_t>(level, names.size() - 1)]);
}

std::string percent(double value) { return common::format("{:.0} %", value * 100.0); }

std::string clock(double value) {
  // Rounding the total minutes before splitting them lets them carry into the hour: 13.999 h is
  // 839.94 min, so 840 and "14h00" rather than 13h60.
  const double rounded = common::round_half_away(value * 60.0);
  const auto minutes_total = common::saturating_cast<std::uint64_t>(std::max(rounded, 0.0));
  return common::format("{}h{:02}", minutes_total / 60, minutes_total % 60);
}

double F32Value::set(double value) const {
  *field = static_cast<float>(value);
  // Read back from the field, so the caller sees what the float kept: 0.1 comes back as about
  // 0.100000001.
  return static_cast<double>(*field);
}

const std::array<Choice<TracerColor>, 6>& tracer_choices() {
  static constexpr std::array<Choice<TracerColor>, 6> list = {{
      {TracerColor::Yellow, "Jaune"},
      {TracerColor::Red, "Rouge"},
      {TracerColor::Blue, "Bleu"},
      {TracerColor::Green, "Vert"},
      {TracerColor::White, "Blanc"},
      {TracerColor::None, "Aucun"},
  }};
  return list;
}

std::string_view tracer_name(TracerColor colour) {
  for (const auto& c : tracer_choices()) {
    if (c.value == colour) return c.label;
  }
  return "Aucun";
}

const std::array<Choice<GraphicsQuality>, 4>& graphics_choices() {
  static constexpr std::array<Choice<GraphicsQuality>, 4> list = {{
      {GraphicsQuality::Low, "Bas (petit GPU)"},
      {GraphicsQuality::Medium, "Moyen"},
      {GraphicsQuality::High, "Élevé"},
      {GraphicsQuality::Ultra, "Ultra"},
  }};
  return list;
}

const std::array<Choice<std::uint64_t>, 3>& putting_choices() {
  static constexpr std::array<Choice<std::uint64_t>, 3> list = {{
      {0, "Facile"},
      {1, "Normal"},
      {2, "Difficile"},
  }};
  return list;
}

const std::array<Choice<WindPreset>, 5>& wind_choices() {
  static constexpr std::array<Choice<WindPreset>, 5> list = {{
      {WindPreset::None, "Pas de vent"},
      {WindPreset::Calm, "Calme (0-5 mph)"},
      {WindPreset::Breezy, "Brise (5-10 mph)"},
      {WindPreset::Gusty, "Rafales (10-25 mph)"},
      {WindPreset::Manual, "Manuel"},
  }};
  return list;
}

std::string_view wind_label(WindPreset preset) {
  for (const auto& c : wind_choices()) {
    if (c.value == preset) return c.label;
  }
  return "Pas de vent";
}

std::string_view hud_tile_label(HudTile tile) {
  const auto i = static_cast<std::size_t>(tile);
  engine::check(i < hud_tile_count, "tuile HUD hors liste");
  // One table of tile labels for the HUD and the picker: the HUD's.
  return ui::tile_caption(tile);
}

HudTile hud_tile_at(std::size_t index) {
  engine::check(index < hud_tile_count, "tuile HUD hors liste");
  return static_cast<HudTile>(index);
}

bool tile_shown(const std::vector<HudTile>& tiles, HudTile tile) {
  return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

void set_tile(std::vector<HudTile>& tiles, HudTile tile, bool ticked) {
  if (ticked) {
    // At 12 entries the tick is dropped without a message. New tiles go to the end, so the list
    // keeps the order of ticking.
    if (tiles.size() < max_picked_tiles) tiles.push_back(tile);
    return;
  }
  std::erase(tiles, tile);
}

std::uint64_t firmness_level(std::string_view text) {
  if (text == "soft") return 0;
  if (text == "firm") return 2;
  if (text == "very_firm") return 3;
  if (text == "links") return 4;
  return 1;
}

std::string_view compass_label(double from_deg) {
  static constexpr std::array<std::string_view, 8> labels = {"N", "NE", "E", "SE",
                                                             "S", "SO", "O", "NO"};
  // NaN and infinities would come out of fmod as NaN, so they are answered as north first.
  if (!std::isfinite(from_deg)) return labels[0];
  double d = std::fmod(from_deg, 360.0);
  if (d < 0.0) d += 360.0;
  // Half a sector is added so each label is centred on its direction; 350 gives 372.5 / 45,
  // floored to 8, which the mask wraps back to 0, "N".
  const auto index = common::saturating_cast<std::uint64_t>(std::floor((d + 22.5) / 45.0));
  return labels[index & 7u];
}

std::string wind_direction_text(double from_deg) {
  return "venant de (°) " + std::string(compass_label(from_deg));
}

void set_manual_altitude(Settings& settings, bool ticked) {
  if (!ticked) {
    settings.elevation_override.reset();
  } else if (!settings.elevation_override) {
    // Reached only when no altitude is stored, so ticking again keeps a value already entered.
    settings.elevation_override = 0.0;
  }
}

std::optional<std::string> setup_problem(const GameSetup& setup) {
  const std::size_t players = setup.players.size();
  switch (setup.format) {
    case Format::MatchPlay:
      if (players < 2 || players > 8) return "Match play : 2 joueurs, ou 4 en deux équipes";
      return std::nullopt;
    case Format::Scramble:
    case Format::BestBall:
    case Format::AlternateShot:
    case Format::Shamble: {
      if (players >= 2) return std::nullopt;
      // Starts from the scramble name, the one format of this group the tests below do not cover.
      std::string_view name = "Scramble";
      if (setup.format == Format::BestBall) name = "Best ball";
      if (setup.format == Format::AlternateShot) name = "Alternate shot (foursome)";
      if (setup.format == Format::Shamble) name = "Shamble";
      return std::string(name) + " : au moins 2 joueurs";
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quorvane::menu::forms
