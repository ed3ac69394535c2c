// The impacts' plugin: their assets at start-up, the marks and particles of
// each landing in a round, and the impact photographs when a run asks for
// them.
#pragma once

#include <filesystem>

#include "engine/app.hpp"

namespace quorvane::impacts {

struct ImpactsPlugin {
  bool photographs = false;  // an unattended run with QUORVANE_IMPACT_SHOTS
  std::filesystem::path folder{"screenshots"};  // the run's shots folder
  void build(engine::App& app) const;
};

}  // namespace quorvane::impacts
