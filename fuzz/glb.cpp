// A golf-cart model file (binary glTF) as the game reads it from the asset
// folder: chunks, materials, the meshes and nodes it looks up by name.
#include <cstddef>
#include <cstdint>
#include <span>

#include "quorvane/travel/cart_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvane::travel::ModelStore store;
  (void)quorvane::travel::read_cart_model(std::span(data, size), store);
  return 0;
}
