// Images held in memory as the game and the generator decode them (map
// tiles, orthophotos, tree textures): the first byte chooses the channel
// count asked for, and the side limit is the downloaded tiles' one.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int channels = data[0] % 5;
  (void)common::decode_image_bytes(std::span(data + 1, size - 1), channels, 16384);
  return 0;
}
