#include "quorvane/scene/gfx_assets.hpp"

namespace quorvane::scene::gfx {

Texture flat_layer_array(bool srgb) {
  Texture t;
  t.image = engine::image_solid(128, 128, 255, 255, srgb);
  t.image.layers = 1;
  t.image.array = true;
  t.sampler.anisotropy = 16.0f;
  return t;
}

}  // namespace quorvane::scene::gfx
