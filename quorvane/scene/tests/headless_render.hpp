#pragma once
// The renderer of the scene tests: a headless window of the given size,
// without the GUI.

#include <cstdint>

#include "engine/gfx/render_plugin.hpp"

namespace quorvane::scene {

inline engine::RenderPlugin headless_render(std::uint32_t width, std::uint32_t height) {
  engine::RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = width;
  rp.window.height = height;
  rp.gui = false;
  return rp;
}

}  // namespace quorvane::scene
