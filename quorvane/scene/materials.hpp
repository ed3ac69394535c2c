// The terrain and water materials: the engine's standard material extended
// by our shaders, with their uniform records as the shaders declare them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/render.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/terrain_build.hpp"

namespace quorvane::scene {

// The embedded SPIR-V of the terrain and water fragment stages.
std::span<const std::uint32_t> terrain_fragment_spirv();
std::span<const std::uint32_t> water_fragment_spirv(bool reflections);

// std140 record of the terrain extension (192 bytes). `grass` = (radius of
// the grass zone (m), lead of its centre ahead of the camera (m), 1 when the
// ground layer under thinned far grass is on, distance up to which the
// grass is whole (m)): where the grass thins out
// with distance the terrain shows the blades' colour and grain instead.
struct TerrainUniform {
  std::array<float, 4> grid{};
  std::array<float, 4> fade{};
  std::array<float, 4> tex{};
  std::array<std::array<float, 4>, 8> layers{};
  std::array<float, 4> grass{};
};
static_assert(sizeof(TerrainUniform) == 192);

// The ground layer of the grass of a graphics level for the terrain.
std::array<float, 4> grass_ground_layer(std::uint8_t level);

// std140 record of the water extension (80 bytes); `ssr`[1] carries the
// elapsed time in seconds for the wave animation, `ssr`[2] the mask's cells
// per metre, and `ground` places the ground image (water_ground.hpp) in the
// scene, w = 1 when it is bound.
struct WaterUniform {
  std::array<float, 4> deep{0.01f, 0.03f, 0.034f, 0.9f};
  std::array<float, 4> shallow{0.045f, 0.08f, 0.06f, 0.25f};
  std::array<float, 4> waves{2.2f, 0.025f, 0.45f, 1.0f};
  std::array<float, 4> ssr{};
  std::array<float, 4> ground{};
};
static_assert(sizeof(WaterUniform) == 80);

// The terrain parameters completed from the photo layers: with layers,
// their colours and tile sizes and tex = (1, hex, 120, 420); without, the
// build's values unchanged.
TerrainUniform terrain_uniform(const terrain::TerrainParams& built, const gfx::TerrainPhoto* photo,
                               bool hex_tiling);

// Image handles of the terrain extension, in binding order.
struct TerrainImages {
  engine::ImageHandle base, surface, mow, detail, layer_color, layer_nh, underlay, edges, water_mask, fields;
};

// The terrain material (base colour texture = the base image, roughness
// 0.9, reflectance `refl`).
engine::Material terrain_material(const TerrainUniform& params, const TerrainImages& images,
                                  const terrain::TerrainBuild& build, float refl);

// Marker of water surface entities (their material follows the clock).
struct WaterSurface {};

// The ground under the water: the image of bed heights, its sampler and
// where it lies (water_ground.hpp), and the water cells' blurred mask
// (terrain_edges.hpp) with its sampler and the cells per metre.
struct WaterGround {
  engine::ImageHandle image;
  engine::SamplerDesc sampler;
  std::array<float, 4> mapping{};
  engine::ImageHandle mask;
  engine::SamplerDesc mask_sampler;
  float cells_per_metre = 1.0f;
};

// The water material; `high` selects the transmissive row.
engine::Material water_material(bool high, const WaterGround& ground, float elapsed_seconds = 0.0f);

// Update: gives the water materials the elapsed time for their waves.
void animate_water(engine::World& world);

}  // namespace quorvane::scene
