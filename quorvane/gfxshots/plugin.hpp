// The screenshot tours' plugin, for unattended runs with QUORVANE_GFX_SHOTS:
// the tour state and its system, after the camera has taken its pose.
#pragma once

#include "engine/app.hpp"

namespace quorvane::gfxshots {

struct GfxShotsPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::gfxshots
