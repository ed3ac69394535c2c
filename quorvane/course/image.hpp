// Decoding the images of a course package (height and surface maps, the
// preview) and the few pixel conversions the course needs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::inline course {

// A decoded image: 8- or 16-bit samples, 1 to 4 channels (grey, grey+alpha,
// RGB, RGBA), rows top to bottom. 16-bit samples are stored in native order.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
  std::uint32_t bit_depth = 8;  // 8 or 16
  std::vector<std::uint8_t> samples8;    // when bit_depth is 8
  std::vector<std::uint16_t> samples16;  // when bit_depth is 16
};

struct GreyImage16 {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> pixels;
};

struct GreyImage8 {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, not premultiplied
};

// Decodes an image file; the format is chosen by the extension (PNG only).
// Errors are French texts.
std::expected<DecodedImage, std::string> decode_image_file(const std::filesystem::path& file);

// Standard conversions: colour to grey by Rec. 709 luma, alpha dropped,
// 8 -> 16 bits by v * 257, 16 -> 8 bits rounded.
GreyImage16 to_grey16(const DecodedImage& image);
GreyImage8 to_grey8(const DecodedImage& image);
RgbaImage to_rgba8(const DecodedImage& image);

// Resamples an RGBA image to new_width x new_height (each at least 1) with a
// separable triangle filter widened when shrinking.
RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t new_width,
                          std::uint32_t new_height);

}  // namespace quorvane::course
