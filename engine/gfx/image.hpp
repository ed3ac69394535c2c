#pragma once
// Images on the CPU side (textures to upload, screenshots read back) and
// sampler settings.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat : std::uint8_t {
  Rgba8Srgb,   // colour textures
  Rgba8Unorm,  // data textures (normal maps, masks)
  Rg8Unorm,
  R8Unorm,
  R32Sfloat,   // one float per texel (heights read by vertex stages); no filtering
  Bc1Srgb,
  Bc1Unorm,
  Bc3Srgb,
  Bc3Unorm,
};

// Bytes per pixel, or per 4×4 block for the block-compressed formats.
std::uint32_t image_format_unit_bytes(ImageFormat f);
bool image_format_is_block(ImageFormat f);
// Bytes of one layer of a mip level.
std::size_t image_level_bytes(ImageFormat f, std::uint32_t width, std::uint32_t height);

struct Image {
  ImageFormat format = ImageFormat::Rgba8Srgb;
  std::uint32_t width = 0, height = 0;
  std::uint32_t layers = 1;  // > 1, or `array` set: a 2-D array texture
  bool array = false;
  // Level 0 first; each level holds its layers one after another. One level
  // only: that is the whole chain (no mips are made).
  std::vector<std::vector<std::uint8_t>> levels;
};

// Checks sizes of the levels against format and extent.
std::expected<void, std::string> validate_image(const Image& image);
// One-level RGBA8 image of one colour.
Image image_solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, bool srgb = true);

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { Repeat, MirroredRepeat, ClampToEdge };

struct SamplerDesc {
  FilterMode mag = FilterMode::Linear, min = FilterMode::Linear, mip = FilterMode::Linear;
  AddressMode address_u = AddressMode::Repeat, address_v = AddressMode::Repeat;
  float anisotropy = 1.0f;  // clamped to the device's limit; 1 = off
  friend bool operator==(const SamplerDesc&, const SamplerDesc&) = default;
};

// 8-bit RGBA pixels, rows top to bottom (what screenshots and the GUI use).
struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

}  // namespace engine
