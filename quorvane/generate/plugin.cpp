#include "quorvane/generate/plugin.hpp"

namespace quorvane::generate {

void drain_job(engine::ResMut<GenState> state) {
  if (state.read().job) receive_job(*state);  // idle frames leave the resource unchanged
}

void GeneratePlugin::build(engine::App& app) const {
  app.init_resource<GenState>();
  app.add_systems(engine::PreUpdate, drain_job);
}

}  // namespace quorvane::generate
