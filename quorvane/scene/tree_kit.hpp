// The procedural tree kit's pictures, made on the CPU at start-up: the two
// painted leaf atlases and the impostor atlas baked from the shapes
// themselves by a small bounding-box rasteriser, then dilated so that mip
// levels do not bleed the background colour into the silhouettes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/color.hpp"
#include "engine/gfx/image.hpp"
#include "quorvane/scene/tree_meshes.hpp"
#include "quorvane/scene/tree_shapes.hpp"

namespace quorvane::scene::trees {

// sRGB colours of one species: three leaf colours and the bark tint.
struct SpeciesColours {
  std::array<glm::vec3, 3> leaves;
  glm::vec3 bark;
};

const SpeciesColours& species_colours(TreeSpecies species);

// Impostor atlas layout: 12 shapes per row of blocks; a block is a 128 × 256
// side view over a 128 × 128 top view.
inline constexpr std::uint32_t impostor_atlas_px_width = 1536;
inline constexpr std::uint32_t impostor_cell_width = 128;
inline constexpr std::uint32_t impostor_side_height = 256;
inline constexpr std::uint32_t impostor_block_height = 384;
inline constexpr std::array<std::uint8_t, 4> impostor_background{60, 80, 45, 0};
inline constexpr std::array<std::uint8_t, 4> leaf_background{70, 90, 50, 0};
inline constexpr glm::vec3 default_bark_mean{0.12f, 0.09f, 0.07f};

// Height of the impostor atlas for `shapes` shapes: 384 · ⌈shapes / 12⌉.
std::uint32_t impostor_atlas_height(std::size_t shapes);
// Top-left pixel of shape `index`'s block.
glm::uvec2 impostor_block_origin(std::uint32_t index);

// An RGBA8 image of `width` × `height` filled with one value.
engine::RgbaImage filled_image(std::uint32_t width, std::uint32_t height,
                               std::array<std::uint8_t, 4> value);

// The 1024 × 1024 painted leaf atlas (2 × 2 cells) of the broadleaf or the
// conifer family.
engine::RgbaImage leaf_atlas(bool conifer);

// What the bake of one shape needs besides its geometry.
struct BakeInputs {
  const engine::RgbaImage* leaf_image = nullptr;  // sRGB RGBA8
  glm::vec3 leaf_tint{1.0f};                      // linear
  glm::vec3 bark_colour{0.0f};                    // linear
};

// Bake inputs of a species: the foliage photo when given, else the family's
// painted atlas; leaf colour 1 and the bark tint made linear, the bark tint
// times the photo's mean linear colour (or the default mean).
BakeInputs bake_inputs(TreeSpecies species, const engine::RgbaImage* foliage_photo,
                       const engine::RgbaImage& broadleaf_atlas,
                       const engine::RgbaImage& conifer_atlas,
                       std::optional<glm::vec3> bark_mean);

// Screen position and depth of a vertex in one view of the bake.
enum class BakeView : std::uint8_t { Side, Top };
glm::vec3 bake_project(BakeView view, glm::vec3 p, float stretch);

// Draws one view of a shape (tube mesh with the bark colour, then the card
// mesh with the leaf image) into the atlas at its cell.
void bake_view(engine::RgbaImage& atlas, std::uint32_t index, BakeView view, float stretch,
               const TreeMeshData& tubes, const TreeMeshData& cards, const BakeInputs& in);

// Both views of shape `index`.
void bake_shape(engine::RgbaImage& atlas, std::uint32_t index, const TreeShape& shape,
                const BakeInputs& in);

// `passes` dilation passes: transparent pixels next to drawn ones take the
// truncated mean colour of those neighbours and alpha 1.
void dilate(engine::RgbaImage& atlas, int passes = 6);

// The CPU side of the procedural kit: the shapes, the leaf atlases and the
// baked, dilated impostor atlas.
struct KitPictures {
  std::vector<TreeShape> shapes;
  engine::RgbaImage broadleaf_atlas;
  engine::RgbaImage conifer_atlas;
  engine::RgbaImage impostor_atlas;
};

// Per species: the foliage photo (CPU image) and the bark photo's mean
// linear colour, when the graphics assets have them.
struct SpeciesPhotos {
  std::array<const engine::RgbaImage*, species_count> foliage{};
  std::array<std::optional<glm::vec3>, species_count> bark_mean{};
};

// The shapes and the painted leaf atlases (no impostor atlas yet).
KitPictures paint_kit_pictures();

// The impostor atlas of `shapes`, baked and dilated; pure, so it may run on
// a worker thread while the inputs stay alive and unchanged.
engine::RgbaImage bake_impostor_atlas(std::span<const TreeShape> shapes, const SpeciesPhotos& photos,
                                      const engine::RgbaImage& broadleaf_atlas,
                                      const engine::RgbaImage& conifer_atlas);

// The painted pictures with the baked impostor atlas.
KitPictures build_kit_pictures(const SpeciesPhotos& photos);

// Meshes of one shape as the kit keeps them: branches (tangents), leaves
// (every card), reduced leaves (every 3rd card for broadleaves, every 2nd
// for conifers, 1.45 times larger) and the impostor quads.
struct ShapeMeshes {
  engine::Mesh branches;
  engine::Mesh leaves;
  engine::Mesh leaves_lod;
  engine::Mesh impostor;
  float stretch = 1.0f;
  TreeSpecies species = TreeSpecies::Broadleaf;
};

// The information line of the kit's build.
std::string kit_log_line(std::size_t shapes, std::uint32_t atlas_width, std::uint32_t atlas_height,
                         double milliseconds);

ShapeMeshes build_shape_meshes(const TreeShape& shape, std::uint32_t index, float atlas_height,
                               const engine::Log* log = nullptr);

}  // namespace quorvane::scene::trees
