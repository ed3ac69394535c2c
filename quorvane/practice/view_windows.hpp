// The practice range's windows, drawn every frame while the range is
// played: the main window (the running drill's panel and buttons, then the
// tabs "Coups", "Moyennes" and "Cible"), the dispersion window and the
// drill results window. The windows change nothing themselves: each acting
// button posts a `PracticeRequest` that `handle_actions` carries out; they
// write only their own view state and the Tab flag.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/ecs.hpp"
#include "engine/log.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/practice/view_cells.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::ui {
struct HudLayout;
}  // namespace quorvane::ui

namespace quorvane::practice::view {

// "Practice range" without a drill, else the drill's title.
std::string window_title(const ActiveDrill* drill);

// The drill panel's lines above its table, by kind.
std::vector<TextLine> station_panel(const StationDrill& run, const Settings& settings);
std::vector<TextLine> ladder_panel(const LadderRun& run, const Settings& settings);
// The ladder's last four shots, newest first.
std::vector<TextLine> ladder_recent(const LadderRun& run, const Settings& settings);
std::vector<TextLine> op36_panel(const Op36Run& run, const Settings& settings);
std::vector<TextLine> bag_panel(const BagRun& run);

// The label of the drill's next button: "Station suivante", "Fin de la
// série", "Club suivant"; none for the ladder and Operation 36.
std::optional<const char*> next_label(const DrillRun& run);

// Whether the drill can still be moved on or stopped.
bool drill_running(const ActiveDrill& drill);
// Whether the results window shows: opened with Tab, or the drill ended
// and its window was not closed.
bool results_shown(const ActiveDrill& drill, const UiFlags& flags, const PracticeView& view);

// "Coups", "Moyennes", and "Cible" without a drill.
std::vector<const char*> tab_labels(bool drill);

// The five preset targets of the built-in range (x, y), metres.
const std::array<std::array<double, 2>, 5>& preset_targets();

// Horizontal distance from the ball in play to the flag.
double flag_distance(const RoundRes& round);

// The practice keys that apply, for the line under the main window.
std::string keys_hint(const ActiveDrill* drill);

// Where the layout last put the two movable windows (the system's own
// state): a window found elsewhere was moved by the player and stays there.
struct PlacedWindows {
  std::optional<ImVec2> main;
  std::optional<ImVec2> dispersion;
};

// The windows of one frame; the requests their buttons posted are appended
// to `view.requests`. `floor` is the lowest the windows reach (points): the
// top of the HUD's shot panel, or 0 for the screen's bottom edge. The main
// window keeps below the hole panel and clear of the dispersion window,
// which keeps below the corner panels.
// Returns whether the drill results window was drawn.
bool draw_windows(const Settings& settings, const PracticeLog& log, const ActiveDrill* drill,
                  const PracticeSetup& setup, const RoundRes& round, const Course& course, PracticeView& view,
                  UiFlags& flags, float floor = 0.0f, PlacedWindows* placed = nullptr);

// The system (GUI pass, while the range is played); the HUD's layout gives
// the top of its shot panel. The results window's coming and going is
// logged, for whoever drives the game from outside and waits for it.
void windows(engine::Res<Settings> settings, engine::Res<PracticeLog> log, engine::OptRes<ActiveDrill> drill,
             engine::Res<PracticeSetup> setup, engine::Res<RoundRes> round, engine::Res<Course> course,
             engine::ResMut<PracticeView> view, engine::ResMut<UiFlags> flags,
             engine::OptRes<ui::HudLayout> layout, engine::OptRes<engine::Log> out, engine::Local<bool> results_open,
             engine::Local<PlacedWindows> placed);

}  // namespace quorvane::practice::view
