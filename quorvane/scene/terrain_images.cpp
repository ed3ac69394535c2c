/*
 * Makes the terrain's base colour texture and the texture of its surface codes. base_image asks
 * the decoder for the orthophoto and tints its water pixels, or paints one pixel per cell from the
 * palette when no usable photo comes back. Both ways meet again before the colour map and the mip
 * chain, which are made from the same finished pixels, and ortho_flag records which way was taken.
 */
#include "quorvane/scene/terrain_images.hpp"

#include <algorithm>
#include <cmath>

#include "engine/check.hpp"

namespace quorvane::scene::terrain {

namespace {

// Indexed by surface code, so the order of the entries is fixed. Codes from 12 up fall back to
// entry 0 in painted_colour.
constexpr std::array<std::array<std::uint8_t, 3>, 12> palette = {{
    {84, 116, 56},   // outside
    {84, 116, 56},   // rough
    {92, 138, 60},   // fairway
    {84, 144, 64},   // green
    {96, 140, 62},   // tee
    {214, 196, 152}, // bunker
    {60, 100, 150},  // water
    {150, 146, 138}, // cart path
    {90, 140, 62},   // fringe
    {52, 84, 40},    // woods
    {150, 120, 110}, // building
    {92, 138, 60},   // driving range
}};

std::uint8_t tint_channel(std::uint8_t v, float add) {
  // The cast drops the fraction: 100 with 24.7 added gives 59.7, stored as 59.
  const float t = std::clamp(static_cast<float>(v) * 0.35f + add, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(t);
}

}  // namespace

std::array<std::uint8_t, 3> painted_colour(std::uint8_t code) {
  return code < palette.size() ? palette[code] : palette[0];
}

std::array<std::uint8_t, 4> water_tint(std::array<std::uint8_t, 4> rgba) {
  return {tint_channel(rgba[0], 24.7f), tint_channel(rgba[1], 54.6f),
          tint_channel(rgba[2], 83.2f), rgba[3]};
}

void tint_water(course::RgbaImage& ortho, const Course& course) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(course.surface.size() == W * H, "grille de surfaces incomplète");
  // An empty grid must leave here, since W - 1 and H - 1 below are unsigned and would wrap.
  if (W == 0 || H == 0) return;
  const double sx = static_cast<double>(W) / ortho.width;
  const double sy = static_cast<double>(H) / ortho.height;
  for (std::uint32_t q = 0; q < ortho.height; ++q) {
    // Maps the pixel's centre to a grid row. With 4 rows and 10 pixels sy is 0.4, and pixel 9
    // gives 9.5 * 0.4 = 3.8, row 3. The min keeps a product rounded up to H inside the grid.
    const std::uint64_t r =
        std::min<std::uint64_t>(H - 1, static_cast<std::uint64_t>(std::floor((q + 0.5) * sy)));
    for (std::uint32_t p = 0; p < ortho.width; ++p) {
      const std::uint64_t k =
          std::min<std::uint64_t>(W - 1, static_cast<std::uint64_t>(std::floor((p + 0.5) * sx)));
      if (course.surface[r * W + k] != 6) continue;
      std::uint8_t* px = &ortho.pixels[(std::size_t{q} * ortho.width + p) * 4];
      const auto t = water_tint({px[0], px[1], px[2], px[3]});
      std::copy(t.begin(), t.end(), px);
    }
  }
}

course::RgbaImage painted_base(const Course& course) {
  engine::check(course.surface.size() == course.width * course.height, "grille de surfaces incomplète");
  course::RgbaImage image;
  image.width = static_cast<std::uint32_t>(course.width);
  image.height = static_cast<std::uint32_t>(course.height);
  image.pixels.resize(course.surface.size() * 4);
  for (std::size_t i = 0; i < course.surface.size(); ++i) {
    const std::uint32_t h = static_cast<std::uint32_t>(i) * 0x9E3779B1u;
    // The top three bits give 0 to 7, hence a jitter of -4 to 3. It depends only on the cell
    // index, so the image is the same each time, and it is shared by the three channels, so it
    // shifts brightness more than hue. Cell 0 hashes to 0 and turns 84 into 80.
    const int jitter = static_cast<int>(h >> 29) - 4;
    const auto colour = painted_colour(course.surface[i]);
    for (int c = 0; c < 3; ++c) {
      image.pixels[i * 4 + c] = static_cast<std::uint8_t>(std::clamp(colour[c] + jitter, 0, 255));
    }
    image.pixels[i * 4 + 3] = 255;
  }
  return image;
}

TerrainColourMap terrain_colour_map(const course::RgbaImage& base, const Course& course) {
  return course::colour_grid(base, course);
}

BaseImage base_image(const Course& course, const OrthoDecoder& decoder) {
  BaseImage out;
  std::optional<course::RgbaImage> pixels;
  // Calling an empty std::function throws, so a decoder without a target is treated like a missing
  // photo.
  if (const auto path = course.ortho_path(); path && decoder) {
    pixels = decoder(*path);
    // The steps below index the buffer from width and height, so an image whose buffer does not
    // match them is dropped in favour of the painted one. Widening to size_t first keeps the
    // product from overflowing 32 bits.
    if (pixels && (pixels->width == 0 || pixels->height == 0 ||
                   pixels->pixels.size() != std::size_t{pixels->width} * pixels->height * 4)) {
      pixels.reset();
    }
  }
  if (pixels) {
    // Has to precede the colour map and the mips so that both carry the tinted water.
    tint_water(*pixels, course);
    out.ortho_flag = 1.0f;
  } else {
    pixels = painted_base(course);
    out.ortho_flag = 0.0f;
  }
  out.colour_map = terrain_colour_map(*pixels, course);
  const MipChain chain = build_mip_chain(pixels->pixels, pixels->width, pixels->height);
  out.texture.image = image_from_mip_chain(engine::ImageFormat::Rgba8Srgb, pixels->width,
                                           pixels->height, chain);
  out.texture.sampler = clamped_linear_sampler(16.0f);
  return out;
}

Texture surface_image(const Course& course) {
  engine::check(course.surface.size() == course.width * course.height, "grille de surfaces incomplète");
  Texture t;
  // R8Unorm reads code c back as c / 255, so a shader has to multiply by 255 to recover it.
  t.image.format = engine::ImageFormat::R8Unorm;
  t.image.width = static_cast<std::uint32_t>(course.width);
  t.image.height = static_cast<std::uint32_t>(course.height);
  t.image.levels.push_back(course.surface);
  t.sampler.mag = t.sampler.min = t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  t.sampler.anisotropy = 1.0f;
  return t;
}

}  // namespace quorvane::scene::terrain
