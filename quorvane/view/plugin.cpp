/*
 * Registers the camera mode and camera state as resources and schedules sync_lighting in the
 * Update stage.
 */
#include "quorvane/view/plugin.hpp"

#include "quorvane/play/camera.hpp"
#include "quorvane/view/systems.hpp"

namespace quorvane::view {

void ViewPlugin::build(engine::App& app) const {
  app.init_resource<CamMode>();
  app.init_resource<CamState>();
  app.add_systems(engine::Update, sync_lighting);
}

}  // namespace quorvane::view
