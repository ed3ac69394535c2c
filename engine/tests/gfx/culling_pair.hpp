// Two small headless renderers compared picture for picture: one culling
// what is hidden, one with occlusion culling switched off.
#pragma once

#include "engine/gfx/render.hpp"

namespace engine {

// 160 × 120 pixels, no GUI.
inline RendererConfig small_config() {
  RendererConfig c;
  c.width = 160;
  c.height = 120;
  c.gui = false;
  return c;
}

inline void switch_occlusion_off(Renderer& r) {
  RenderQuality q = r.quality();
  q.occlusion_culling = false;
  r.set_quality(q);
}

}  // namespace engine
