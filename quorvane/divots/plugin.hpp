// The divots' plugin: their assets at start-up, and a divot cut under each
// iron shot that comes to rest in a round.
#pragma once

#include "engine/app.hpp"

namespace quorvane::divots {

struct DivotsPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::divots
