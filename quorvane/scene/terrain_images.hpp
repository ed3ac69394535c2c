// The base colour and surface images of the terrain: the orthophoto with
// water tinted blue (or a painted image, one colour per surface code), the
// coarse colour map that the surroundings continue, and a copy of the
// surface codes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "quorvane/course/course.hpp"
#include "quorvane/course/image.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::terrain {

// Linear RGB at 8 m per texel over the course grid.
using TerrainColourMap = TerrainColourGrid;

// The course data helpers the terrain build relies on.
using course::carve_lake_beds;
using course::colour_grid;
using course::path_segments;

// Decodes an orthophoto file to RGBA8; nothing when it cannot be read.
using OrthoDecoder =
    std::function<std::optional<course::RgbaImage>(const std::filesystem::path&)>;

// The orthophoto decoder: format by extension (PNG, JPEG); nothing for any
// other extension or a file that does not decode.
std::optional<course::RgbaImage> decode_ortho(const std::filesystem::path& file);

// sRGB colour of a surface code in the painted base image.
std::array<std::uint8_t, 3> painted_colour(std::uint8_t code);

// The blue tint of orthophoto pixels over water (alpha unchanged).
std::array<std::uint8_t, 4> water_tint(std::array<std::uint8_t, 4> rgba);

// Tints, in place, every orthophoto pixel whose centre lies over a water cell.
void tint_water(course::RgbaImage& ortho, const Course& course);

// One pixel per grid cell, palette colour plus a small per-cell jitter.
course::RgbaImage painted_base(const Course& course);

// The colour map of the base image's pixels (before mips).
TerrainColourMap terrain_colour_map(const course::RgbaImage& base, const Course& course);

struct BaseImage {
  Texture texture;          // RGBA8 sRGB, full mip chain
  float ortho_flag = 0.0f;  // 1 when the orthophoto was used
  TerrainColourMap colour_map;
};

// The base colour image: the orthophoto when it exists and decodes, else the
// painted image. Never fails.
BaseImage base_image(const Course& course, const OrthoDecoder& decoder = decode_ortho);

// One byte per grid cell: the surface codes, nearest sampling, one level.
Texture surface_image(const Course& course);

}  // namespace quorvane::scene::terrain
