/*
 * Builds the smaller levels of an RGBA8 picture on the CPU as one run of bytes, then cuts that run
 * into the separate levels of an engine image. The chain does not record level sizes: both steps
 * halve each side, rounding down and stopping at 1, so a change to one must be made in the other.
 */
#include "quorvane/scene/texture.hpp"

#include <algorithm>

#include "quorvane/course/image.hpp"

namespace quorvane::scene {

MipChain build_mip_chain(std::span<const std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height) {
  MipChain chain;
  chain.bytes.assign(rgba.begin(), rgba.end());
  chain.levels = 1;
  course::RgbaImage level{width, height, {rgba.begin(), rgba.end()}};
  // A 5 x 3 image gives 5 x 3, 2 x 1 and 1 x 1, so three levels of 60 + 8 + 4 bytes.
  while (level.width >= 2 || level.height >= 2) {
    const std::uint32_t w = std::max<std::uint32_t>(1, level.width / 2);
    const std::uint32_t h = std::max<std::uint32_t>(1, level.height / 2);
    level = course::resize_triangle(level, w, h);
    chain.bytes.insert(chain.bytes.end(), level.pixels.begin(), level.pixels.end());
    ++chain.levels;
  }
  return chain;
}

engine::Image image_from_mip_chain(engine::ImageFormat format, std::uint32_t width,
                                   std::uint32_t height, const MipChain& chain) {
  engine::Image image;
  image.format = format;
  image.width = width;
  image.height = height;
  std::size_t offset = 0;
  std::uint32_t w = width;
  std::uint32_t h = height;
  for (std::uint32_t level = 0; level < chain.levels; ++level) {
    const std::size_t size = engine::image_level_bytes(format, w, h);
    // A chain shorter than the format and size call for yields cut or empty levels instead of a
    // read past its end.
    const std::size_t end = std::min(chain.bytes.size(), offset + size);
    image.levels.emplace_back(chain.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                              chain.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    offset = end;
    w = std::max<std::uint32_t>(1, w / 2);
    h = std::max<std::uint32_t>(1, h / 2);
  }
  return image;
}

engine::SamplerDesc clamped_linear_sampler(float anisotropy) {
  engine::SamplerDesc s;
  s.mag = s.min = s.mip = engine::FilterMode::Linear;
  s.address_u = s.address_v = engine::AddressMode::ClampToEdge;
  s.anisotropy = anisotropy;
  return s;
}

}  // namespace quorvane::scene
