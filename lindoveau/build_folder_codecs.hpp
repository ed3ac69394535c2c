// Image files of a course folder: 16-bit and 8-bit grey PNG of the terrain
// grids, and the JPEG of the orthophoto (optionally scaled down).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lindoveau/error.hpp"
#include "lindoveau/ortho.hpp"

namespace lindoveau::build {

// PNG bytes of a grey image, rows from the top; 16-bit samples are written
// big-endian as PNG wants them.
Result<std::string> encode_grey16_png(std::span<const std::uint16_t> samples, std::uint32_t width,
                                      std::uint32_t height);
Result<std::string> encode_grey8_png(std::span<const std::uint8_t> samples, std::uint32_t width, std::uint32_t height);
// JPEG bytes (quality 85) of the image, first brought down with a triangle
// filter by f = max(1, longer side / max_side) to (width / f, height / f).
Result<std::string> encode_jpeg(const fetch::OrthoImage& image, std::uint32_t max_side);
// The whole image as JPEG, quality 85.
Result<std::string> encode_jpeg_whole(const fetch::OrthoImage& image);

}  // namespace lindoveau::build
