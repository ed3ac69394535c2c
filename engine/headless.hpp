#pragma once
// Everything of the engine that runs without a window: clock, log, input
// state (fed by code), task pool, transform and visibility propagation.

namespace engine {

class App;

struct HeadlessPlugins {
  void build(App& app);
};

}  // namespace engine
