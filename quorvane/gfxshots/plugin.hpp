// The screenshot tours' plugin, for unattended runs with QUORVANE_GFX_SHOTS:
// the tour state and its system, after the camera has taken its pose.
#pragma once

#include <filesystem>

#include "engine/app.hpp"

namespace quorvane::gfxshots {

struct GfxShotsPlugin {
  std::filesystem::path folder{"screenshots"};  // the run's shots folder
  bool bench = false;                           // QUORVANE_GFX_BENCH: time each view
  void build(engine::App& app) const;
};

}  // namespace quorvane::gfxshots
