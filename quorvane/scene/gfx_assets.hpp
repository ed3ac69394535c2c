// The scene's graphics assets as the materials see them: the photo terrain
// layers when they were loaded (none: the procedural look), and the level of
// graphics detail in force.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/gfx/material.hpp"
#include "quorvane/scene/texture.hpp"
#include "quorvane/settings/enums.hpp"

namespace quorvane::scene::gfx {

// The terrain layer table: tile size (m) of layers 0 green ... 6 path.
inline constexpr std::array<float, 7> layer_tile_sizes{1.6f, 2.2f, 2.6f, 2.4f, 2.2f, 3.2f, 2.6f};

struct TerrainPhoto {
  std::array<std::array<float, 4>, 8> layers{};  // mean linear colour, tile size
  engine::ImageHandle color;  // 2-D array, sRGB
  engine::ImageHandle nh;     // 2-D array, linear
};

// Resource inserted by load_assets.
struct GfxAssets {
  std::optional<std::filesystem::path> root;
  std::optional<TerrainPhoto> terrain;
};

// Resource: the graphics level in force (0 Low ... 3 Ultra), written by
// load_assets and apply_quality, read by the scene builders.
struct Quality {
  std::uint8_t level = 2;
};

inline std::uint8_t level_of(GraphicsQuality q) { return static_cast<std::uint8_t>(q); }

// A layer array of one 1 x 1 layer holding (128, 128, 255, 255): the
// placeholder of the photo layer arrays.
Texture flat_layer_array(bool srgb);

}  // namespace quorvane::scene::gfx
