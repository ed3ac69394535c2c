// Image decoding of downloaded tiles and orthophoto pieces: the format is
// recognised from the content (JPEG, PNG, GIF, BMP, ...), the result is
// 8-bit RGB with any alpha dropped.
#include <span>
#include <utility>

#include "common/image_decode.hpp"
#include "lindoveau/tiles.hpp"


namespace lindoveau::fetch {

Result<RgbImage> decode_image_rgb(std::string_view bytes) {
  // Network data: no image larger than 16384 pixels a side is decoded.
  auto image = common::decode_image_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 3, 16384);
  if (!image) return fail(image.error());
  RgbImage out;
  out.width = image->width;
  out.height = image->height;
  out.pixels = std::move(image->pixels);
  return out;
}

}  // namespace lindoveau::fetch
