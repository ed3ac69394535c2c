// CPU-side textures of the course scene: an engine image with its sampler,
// ready to be uploaded, and the mip chain builder shared by the terrain
// images and the graphics assets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/image.hpp"

namespace quorvane::scene {

struct Texture {
  engine::Image image;
  engine::SamplerDesc sampler;
};

// All mip levels of an RGBA8 image, largest first, concatenated.
struct MipChain {
  std::vector<std::uint8_t> bytes;
  std::uint32_t levels = 1;
};

// Halves an RGBA8 image of width x height pixels with a triangle filter
// (bytes taken as they are, no sRGB decoding) until both sides are 1.
MipChain build_mip_chain(std::span<const std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height);

// Splits a chain into the levels of an engine image of the given format.
engine::Image image_from_mip_chain(engine::ImageFormat format, std::uint32_t width,
                                   std::uint32_t height, const MipChain& chain);

// Sampler of the course-wide colour images: linear everywhere, clamped,
// anisotropy 16.
engine::SamplerDesc clamped_linear_sampler(float anisotropy);

}  // namespace quorvane::scene
