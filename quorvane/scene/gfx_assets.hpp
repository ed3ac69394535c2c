// The scene's graphics assets as the materials see them: the photo terrain
// layers when they were loaded (none: the procedural look), and the level of
// graphics detail in force.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// One cell of the grass-tuft atlas: its rectangle (u_min, v_min, u_max,
// v_max), the tuft's size (m) and kind (0 rough tuft, 1 tall grass, 2
// flower).
struct GrassCell {
  std::array<float, 4> uv{};
  float size = 0.0f;
  std::uint8_t kind = 0;
  friend bool operator==(const GrassCell&, const GrassCell&) = default;
};

inline constexpr std::size_t species_slots = 5;

// Resource inserted by load_assets: the photo textures, or the procedural
// form (nothing loaded, default bark means) without an asset folder.
struct GfxAssets {
  std::optional<std::filesystem::path> root;
  std::optional<TerrainPhoto> terrain;
  std::optional<engine::Texture> grass_atlas;
  std::array<std::optional<std::pair<engine::Texture, engine::Texture>>, species_slots> bark{};  // colour, normal
  std::array<std::optional<engine::Texture>, species_slots> leaves{};
  // The CPU copy of each loaded leaf card, kept for the tree kit's bake.
  std::array<std::shared_ptr<const engine::RgbaImage>, species_slots> leaf_images{};
  std::array<std::array<float, 3>, species_slots> bark_tint{
      {{0.12f, 0.09f, 0.07f}, {0.12f, 0.09f, 0.07f}, {0.12f, 0.09f, 0.07f}, {0.12f, 0.09f, 0.07f},
       {0.12f, 0.09f, 0.07f}}};
  std::vector<GrassCell> grass_cells;
};

// Resource: the graphics level in force (0 Low ... 3 Ultra), written by
// load_assets and apply_quality, read by the scene builders.
struct Quality {
  std::uint8_t level = 2;
};

inline std::uint8_t level_of(GraphicsQuality q) { return static_cast<std::uint8_t>(q); }

// Whether QUORVANE_DEBUG holds `word` (plain substring search; an unset
// variable or one that is not valid text holds none).
bool debug_word(std::string_view word);

// A layer array of one 1 x 1 layer holding (128, 128, 255, 255): the
// placeholder of the photo layer arrays.
Texture flat_layer_array(bool srgb);

}  // namespace quorvane::scene::gfx
