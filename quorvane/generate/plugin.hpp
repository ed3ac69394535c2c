// The generation's plugin: the `GenState` resource and the one system that
// takes a job's answer, run at the start of every frame whatever the state
// (any menu page, a round), so that a build asked from the online page is
// collected even while the add-course page is not shown.
#pragma once

#include "engine/app.hpp"
#include "engine/system.hpp"
#include "quorvane/generate/generate.hpp"

namespace quorvane::generate {

// The only reader of the job's channel: `receive_job` once per frame.
void drain_job(engine::ResMut<GenState> state);

struct GeneratePlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::generate
