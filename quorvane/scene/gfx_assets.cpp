/*
 * Looks for a word in the QUORVANE_DEBUG environment variable, and builds a solid-colour texture
 * marked as a one-layer array so that it can stand in for layer arrays.
 */
#include "quorvane/scene/gfx_assets.hpp"

#include <cstdlib>

#include "common/utf8.hpp"

namespace quorvane::scene::gfx {

bool debug_word(std::string_view word) {
  const char* v = std::getenv("QUORVANE_DEBUG");
  return v && common::is_valid_utf8(v) && std::string_view(v).find(word) != std::string_view::npos;
}

Texture flat_layer_array(bool srgb) {
  Texture t;
  t.image = engine::image_solid(128, 128, 255, 255, srgb);
  t.image.layers = 1;
  t.image.array = true;
  t.sampler.anisotropy = 16.0f;
  return t;
}

}  // namespace quorvane::scene::gfx
