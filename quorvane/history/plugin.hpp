// The round history's plugin: the log of the round in play and the loaded
// history. Its logging system runs in the in-round chain, after the
// in-round actions.
#pragma once

#include "engine/app.hpp"

namespace quorvane::inline history {

struct HistoryPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::history
