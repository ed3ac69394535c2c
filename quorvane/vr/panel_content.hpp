// What the headset's panel shows: the hole, whose turn it is, the launch
// monitor, the last shot's tiles or the scorecard, and the control help.
// The texts are plain functions; the drawing functions draw them with the
// GUI toolkit into the current window and change no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/scores.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/ui/tiles.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

// The panel's view (resource), cycled by the panel action in this order.
enum class PanelMode : std::uint8_t { Shot = 0, Card = 1, Hidden = 2 };
PanelMode next_panel_mode(PanelMode mode);

inline constexpr std::string_view panel_welcome_title = "Quorvane VR";
inline constexpr std::string_view panel_welcome_text =
    "Choisissez un parcours ou le practice sur l'écran du PC,\nou relancez avec --course DOSSIER / --range.";
inline constexpr std::string_view panel_ready_text = "Prêt : tapez votre balle.";

// The control help: bench (mouse and keyboard) or headset.
std::string_view vr_control_help_text(bool simulated);

// "Practice" on the range, else "Trou 3 — par 4 — drapeau à 137 m".
std::string panel_title(const RoundRes& round, const Mode* mode, const Settings& settings);
// "Ana — coup 2 — I7 — fairway"; none once the round is over.
std::optional<std::string> panel_player_line(const RoundRes& round, const Aim* aim);
// "Capteur : …"; none without the launch-monitor resource.
std::optional<std::string> panel_sensor_line(const Oc* oc);
// "Ana I7 : 152 m, fairway", or "en vol…" while the result is not known.
std::string panel_shot_line(const ShotInfo& shot);
// The shot shown: the one in flight, else the last finished one.
const ShotInfo* panel_shot(const ShotState& shot);
// The scorecard's cards of at most 9 holes: [first, last) hole positions.
std::vector<std::pair<std::size_t, std::size_t>> scorecard_cards(std::size_t holes);
// One shown tile: its kind and value text.
struct PanelTile {
  HudTile kind{};
  std::string value;
};
// The shot's tiles that have a value, rows of at most 4.
std::vector<std::vector<PanelTile>> panel_tile_rows(const ShotInfo& shot, const Settings& settings);

// What the panel content reads.
struct PanelView {
  VrMode vr_mode = VrMode::Headset;
  const Mode* mode = nullptr;
  const Settings* settings = nullptr;
  const Aim* aim = nullptr;
  const Oc* oc = nullptr;
  PanelMode panel = PanelMode::Shot;
  const ShotState* shot = nullptr;
  const RoundRes* round = nullptr;
};

// Drawing, into the current GUI window.
void vr_control_help(bool simulated);
void vr_scorecard_card(const Scorecard& card, std::size_t first, std::size_t last);
void vr_tiles_grid(const Settings& settings, const ShotInfo& shot);
void vr_panel_content(const PanelView& view);

}  // namespace quorvane::vr
