// The HUD's shot tiles (a caption over a value) and the one-line statistics
// of a player, as texts. Plain functions: the HUD, the VR panel and the saved
// rounds screen call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quorvane/history/records.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/settings/enums.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::ui {

// French caption of a tile kind ("vitesse balle", "lancement", ...).
std::string_view tile_caption(HudTile tile);

// The value text of one tile for a shot, or none when the shot has no such
// value (the tile is then not drawn).
std::optional<std::string> tile_value(HudTile tile, const ShotInfo& shot, const Settings& settings);

// One tile as the shot panel lays it out.
struct Tile {
  std::string caption;
  std::string value;
  friend bool operator==(const Tile&, const Tile&) = default;
};

// The tiles of the shot panel's row, in order: "joueur / club", then one per
// entry of `Settings::tiles` that has a value (a kind listed twice shows
// twice), then "résultat" ("en vol…" while the shot flies).
std::vector<Tile> shot_tiles(const ShotInfo& shot, const Settings& settings);

// The label closing the shot panel: the launch monitor's device, or
// "clavier" for a shot without launch-monitor data.
std::string shot_source_label(const ShotInfo& shot);

// "fairways 5/10 · greens en régulation 3/9 · putts 17 · pénalités 1", then
// " · drive moyen 230 m (max 251 m)" when a drive was recorded.
std::string stats_line(const PlayerStats& stats, const Settings& settings);

}  // namespace quorvane::ui
