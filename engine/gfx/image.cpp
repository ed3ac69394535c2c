/*
 * Works out how many bytes an image's mip levels take in each format and checks supplied data
 * against that. validate_image walks the levels from the largest down, asking image_level_bytes
 * for the size of one layer at each step.
 */
#include "engine/gfx/image.hpp"

namespace engine {

std::uint32_t image_format_unit_bytes(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb:
    case ImageFormat::Rgba8Unorm: return 4;
    case ImageFormat::Rg8Unorm: return 2;
    case ImageFormat::R8Unorm: return 1;
    case ImageFormat::R32Sfloat: return 4;
    case ImageFormat::Bc1Srgb:
    case ImageFormat::Bc1Unorm: return 8;
    case ImageFormat::Bc3Srgb:
    case ImageFormat::Bc3Unorm: return 16;
  }
  return 4;
}

bool image_format_is_block(ImageFormat f) {
  return f == ImageFormat::Bc1Srgb || f == ImageFormat::Bc1Unorm || f == ImageFormat::Bc3Srgb ||
         f == ImageFormat::Bc3Unorm;
}

std::size_t image_level_bytes(ImageFormat f, std::uint32_t w, std::uint32_t h) {
  // Partial blocks count as whole ones: a 5 × 5 Bc1 level takes 2 × 2 blocks of 8 bytes, 32 in
  // all, and a 1 × 1 level still takes 8.
  if (image_format_is_block(f)) return std::size_t((w + 3) / 4) * ((h + 3) / 4) * image_format_unit_bytes(f);
  return std::size_t(w) * h * image_format_unit_bytes(f);
}

std::expected<void, std::string> validate_image(const Image& im) {
  if (im.width == 0 || im.height == 0 || im.layers == 0)
    return std::unexpected(std::string("image vide"));
  if (im.levels.empty()) return std::unexpected(std::string("image sans données"));
  std::uint32_t w = im.width, h = im.height;
  for (std::size_t l = 0; l < im.levels.size(); ++l) {
    std::size_t want = image_level_bytes(im.format, w, h) * im.layers;
    if (im.levels[l].size() != want)
      return std::unexpected("niveau " + std::to_string(l) + " de l'image : " + std::to_string(im.levels[l].size()) +
                             " octets au lieu de " + std::to_string(want));
    // Halves round down but stop at 1, so 5 × 2 is followed by 2 × 1, then 1 × 1.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return {};
}

Image image_solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, bool srgb) {
  Image im;
  im.format = srgb ? ImageFormat::Rgba8Srgb : ImageFormat::Rgba8Unorm;
  im.width = im.height = 1;
  im.levels.push_back({r, g, b, a});
  return im;
}

}  // namespace engine
