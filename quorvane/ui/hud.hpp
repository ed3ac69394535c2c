// The in-round heads-up display: the hole and player panel, the
// launch-monitor status, the shot panel, the short messages, the ball choice
// of the team formats, the scorecard and the keyboard help. Everything is
// recomputed from the round's resources each frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/ghost/ghost.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::ui {

// "N", "NE", ... "NO" of a direction in degrees (any sign or turn count).
std::string_view compass_word(double degrees);

// The wind line, none at 0.05 m/s or less.
std::optional<std::string> wind_line(const Wind& wind, const Settings& settings);

// The content of the hole and player panel "partie".
struct PartieView {
  std::string heading;
  float heading_size = 21.0f;
  std::optional<std::string> course_line;  // "{course} · {format}{ · index N}"
  std::optional<std::string> player_line;  // size 18; none once the round is over
  std::vector<std::string> lines;  // flag, lie, club, target
  std::optional<std::string> wind;
  std::vector<std::string> standings;  // after a separator when not empty
  friend bool operator==(const PartieView&, const PartieView&) = default;
};

// `course_name`: the course's display name (none on the practice range).
PartieView partie_view(const std::optional<std::string>& course_name, const RoundRes& round, const Aim& aim,
                       const Settings& settings, const Wind& wind, bool practice);

// The ball choice window's title and one button label per candidate; none
// without a pending choice.
struct ChoiceView {
  std::string title;
  std::vector<std::string> buttons;
  friend bool operator==(const ChoiceView&, const ChoiceView&) = default;
};
std::optional<ChoiceView> choice_view(const RoundRes& round, const Settings& settings);

// What the HUD draws from, as plain references.
struct HudInput {
  std::optional<std::string> course_name;
  const RoundRes& round;
  const Aim& aim;
  const ShotState& shot;
  const Settings& settings;
  const Wind& wind;
  std::vector<StatusLine> lm;
  std::span<const Toast> toasts;
  bool practice = false;
  const RoundRecord* record = nullptr;  // the round record in progress
  const ghost::Ghost* ghost = nullptr;
};

// What the player clicked this frame.
struct HudClicks {
  std::optional<std::uint64_t> choose;  // a candidate ball of the pending choice
  bool back_to_menu = false;
  bool help_closed = false;
  float panel_top = 0.0f;  // top of the bottom shot panel; 0 when none is drawn
};

// Resource: where the HUD's bottom panel starts (screen points; 0 when there
// is none), for the windows that must stay above it (minimap, online chat).
struct HudLayout {
  float panel_top = 0.0f;
};

// Draws the whole HUD into the current GUI context (between NewFrame and
// Render) with the in-round theme.
HudClicks draw_hud(const HudInput& in, const UiFlags& flags);

// The engine system (GuiPass, run while in a round with the HUD shown).
void hud_ui(engine::OptRes<Course> course, engine::Res<RoundRes> round, engine::Res<Aim> aim,
            engine::Res<ShotState> shot, engine::Res<Settings> settings, engine::Res<Wind> wind,
            engine::OptRes<Oc> oc, engine::Res<Toasts> toasts, engine::ResMut<UiFlags> flags, engine::Res<Mode> mode,
            engine::Res<history::RoundLog> log, engine::ResMut<engine::NextState<AppState>> next,
            engine::ResMut<ActionQueue> actions, engine::OptRes<ghost::Ghost> ghost,
            engine::OptResMut<HudLayout> layout, engine::OptResMut<engine::GuiZoom> zoom,
            engine::OptRes<engine::Window> window);

// The short messages outside a round (the menus): bottom-centre, 100
// points up. In a round `hud_ui` draws them itself (top-centre).
void toasts_ui(engine::Res<Toasts> toasts);

// The in-round HUD: `hud_ui` in the GUI pass, in a round with the HUD shown.
struct HudPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::ui
