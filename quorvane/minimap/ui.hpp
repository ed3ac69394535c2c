// The minimap window "Carte" of a round on a course: the cached picture as a
// GUI texture, the overlay and the distance lines, and what a click or
// Shift+click on the picture does.
#pragma once

#include <optional>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/input.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/minimap/minimap.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/rules/toasts.hpp"

namespace quorvane::minimap {

// The picture's GUI texture and the key it was uploaded for (resource).
struct MinimapTexture {
  engine::GuiTexture texture;
  std::optional<MapKey> key;
};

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
                engine::OptResMut<engine::RenderDevice> device, engine::ResMut<MinimapTexture> texture);

}  // namespace quorvane::minimap
