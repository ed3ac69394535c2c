/*
 * Registers asset setup at start-up, and detection, particle motion and photo capture in the
 * update stage.
 */
#include "quorvane/impacts/plugin.hpp"

#include "quorvane/impacts/capture.hpp"
#include "quorvane/impacts/systems.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::impacts {

void ImpactsPlugin::build(engine::App& app) const {
  app.add_systems(engine::Startup, setup);
  app.add_systems(engine::Update, make_in_game_condition(engine::SystemConfig(detect).after(play::animate_shot)));
  app.add_systems(engine::Update, engine::group(update_particles, run_capture));
  // Without this resource detect hands request_capture a null pointer.
  if (photographs) {
    ImpactCapture capture;
    capture.folder = folder;
    app.insert_resource(std::move(capture));
  }
}

}  // namespace quorvane::impacts
