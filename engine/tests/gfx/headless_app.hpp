// The application the render tests draw with: the headless plugins and the
// render plugin on an off-screen target of 160 × 120 pixels (or the size
// given), optionally counting its frames in the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"

namespace engine::testing {

// None when the renderer came up, else why not (the test then skips).
inline std::optional<std::string> add_headless_render(App& app, std::uint32_t width = 160, std::uint32_t height = 120,
                                                       bool frame_log = false) {
  RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = width;
  rp.window.height = height;
  rp.frame_log = frame_log;
  app.add_plugins(HeadlessPlugins{}, rp);
  const RenderDevice& dev = app.world().resource<RenderDevice>();
  if (dev.renderer) return std::nullopt;
  return dev.error;
}

}  // namespace engine::testing
