/*
 * Registers the log of the round in play and the cached history as app resources.
 */
#include "quorvane/history/plugin.hpp"

#include "quorvane/history/load.hpp"
#include "quorvane/history/save.hpp"

namespace quorvane::inline history {

void HistoryPlugin::build(engine::App& app) const {
  app.init_resource<RoundLog>();
  app.init_resource<History>();
}

}  // namespace quorvane::history
