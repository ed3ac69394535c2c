/*
 * Copies the plugin's folder and timing flag into a fresh tour resource and runs the tour after
 * the camera system, so the tour's pose has the last word.
 */
#include "quorvane/gfxshots/plugin.hpp"

#include "quorvane/gfxshots/gfxshots.hpp"
#include "quorvane/gfxshots/system.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/view/systems.hpp"

namespace quorvane::gfxshots {

void GfxShotsPlugin::build(engine::App& app) const {
  GfxShots shots;
  shots.folder = folder;
  shots.bench = bench;
  app.insert_resource(std::move(shots));
  app.add_systems(engine::Update, make_in_game_condition(engine::SystemConfig(run).after(view::camera)));
}

}  // namespace quorvane::gfxshots
