/*
 * Hands the engine's windowless plugins to an App in a single call.
 */
#include "engine/headless.hpp"

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/tasks.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/visibility.hpp"

namespace engine {

void HeadlessPlugins::build(App& app) {
  // Each plugin is default-built, so the log level is set to Info.
  app.add_plugins(TimePlugin{}, LogPlugin{}, InputPlugin{}, TaskPoolPlugin{}, TransformPlugin{},
                  VisibilityPlugin{});
}

}  // namespace engine
