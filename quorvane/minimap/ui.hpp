// The minimap window "Carte" of a round on a course: the cached picture as a
// GUI texture, the overlay and the distance lines, and what a click or
// Shift+click on the picture does.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include <imgui.h>

#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/input.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/minimap/minimap.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::minimap {

// The picture's GUI texture and the key it was uploaded for (resource).
struct MinimapTexture {
  engine::GuiTexture texture;
  std::optional<MapKey> key;
};

// The colour of a minimap shape as the toolkit's packed colour.
ImU32 shape_colour(const Rgba8& c);

// The minimap window "Carte", anchored top-right at (−10, 84), or lower when
// the launch-monitor status above it has grown down to there: the picture
// (`texture`, may be null: a plain frame stands in), the shapes painted over
// it and the lines under it. Returns the clicked picture pixel (column,
// row) when the picture was clicked with the primary button. The window
// ends above `bottom` (screen points; 0: the screen's bottom edge): on a
// short screen the picture is drawn smaller so that the lines stay visible.
std::optional<std::array<double, 2>> minimap_window(ImTextureID texture, std::span<const Shape> shapes,
                                                    std::span<const std::string> lines, float bottom = 0.0f);

// The picture's size factor when the window must fit between its `top`
// and `bottom` with `extra` points of lines and margins: 1 when it fits,
// smaller otherwise, never below 0.3.
float minimap_scale(float bottom, float extra, float top = 84.0f);

// Applies a click on picture pixel (column, row): aims there, or with
// `shift` queues a drop (or refuses with a toast). Nothing when a click may
// not act now. True when something changed.
bool apply_click(const MapView& view, std::array<double, 2> pixel, bool shift, const Course& course,
                 const RoundRes& round, const ShotState& shot, const PlayOnline* online, const ClubTable& clubs,
                 Aim& aim, Oc& oc, ActionQueue& actions, Toasts& toasts);

// The engine system (GuiPass, in a round with the HUD shown).
void minimap_ui(engine::Res<Mode> mode, engine::OptRes<Course> course, engine::Res<RoundRes> round,
                engine::ResMut<Aim> aim, engine::Res<Settings> settings, engine::Res<ShotState> shot,
                engine::OptRes<PlayOnline> online, engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
                engine::OptRes<ClubTable> clubs, engine::OptResMut<Oc> oc, engine::ResMut<ActionQueue> actions,
                engine::ResMut<Toasts> toasts, engine::ResMut<MinimapCache> cache,
                engine::OptResMut<engine::RenderDevice> device, engine::ResMut<MinimapTexture> texture,
                engine::OptRes<ui::HudLayout> layout, engine::OptRes<UiFlags> flags);

// The minimap window in the GUI pass, in a round with the HUD shown, with
// its picture cache and texture.
struct MinimapPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::minimap
