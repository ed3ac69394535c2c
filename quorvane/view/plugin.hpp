// The view's plugin: the camera state and mode, and the lighting kept in
// step with the settings. The camera, view input and the green aids run in
// the in-round chain.
#pragma once

#include "engine/app.hpp"

namespace quorvane::view {

struct ViewPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::view
