// The vegetation's materials: the engine's standard material extended by
// the foliage (wind sway), grass (blades and tuft cards placed on the GPU)
// and impostor (octahedral photographed-tree views) shaders, with their
// uniform records as the shaders declare them.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <span>

#include <glm/glm.hpp>

#include "engine/gfx/material.hpp"
#include "quorvane/scene/grass_tiles.hpp"

namespace quorvane::scene {

std::span<const std::uint32_t> foliage_vertex_spirv();
std::span<const std::uint32_t> grass_vertex_spirv();
std::span<const std::uint32_t> impostor_vertex_spirv();
std::span<const std::uint32_t> impostor_fragment_spirv();

// std140 record of the foliage extension (32 bytes).
struct FoliageParams {
  glm::vec4 wind{1.0f, 0.0f, 0.0f, 0.0f};  // direction (x, z), strength, softness
  glm::vec4 mode{0.0f};                     // x: 1 photographed model, 0 procedural; y: card tint variation
};
static_assert(sizeof(FoliageParams) == 32);

// std140 record of the impostor extension (80 bytes).
struct ImpostorParams {
  glm::vec4 center_radius{0.0f};
  glm::vec4 frames{0.0f};
  glm::vec4 wind{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec4 extent{0.0f};
  glm::vec4 lod{0.0f};
};
static_assert(sizeof(ImpostorParams) == 80);
static_assert(sizeof(grass::GrassParams) == 80);

// A foliage material: `standard` with wind (1, 0, 0, softness) and the
// given mode (0 procedural tree, 1 photographed model); `card_tint` 1 gives
// each leaf card its own slight tint (leaves), 0 none (bark, impostors).
engine::Material foliage_material(const engine::StandardMaterial& standard, float softness,
                                  float mode = 0.0f, float card_tint = 0.0f);

// The leaf cards of a procedural crown: a foliage material (softness 1,
// each card its own tint) whose cards are lit as parts of a rounded crown
// rather than flat planes. Their mesh holds the shape's stretch in the
// second UV set's x.
engine::Material leaf_card_material(const engine::StandardMaterial& standard);

// A procedural tree's impostor cards: foliage whose cards fade out when seen
// edge-on (their second UV set is each card's facing).
engine::Material impostor_card_material(const engine::StandardMaterial& standard);

// The grass material of blades (no atlas) or of tuft cards (atlas as base
// colour, alpha mask): height image, surface image, colour image. With
// `points`, the mesh holds one point a blade (grass::blade_points) or a
// card's quad (grass::card_points) that a geometry stage turns into its
// triangle or quad (for a software device that has the stage); their sway
// is then not followed under temporal anti-aliasing.
struct GrassImages {
  engine::ImageHandle height, surface, colour;
  engine::SamplerDesc colour_sampler;
};
engine::Material grass_material(const grass::GrassParams& params, const GrassImages& images,
                                const engine::Texture* tuft_atlas, bool points = false);

// An impostor material over its colour and normal-depth atlases.
engine::Material impostor_material(const engine::StandardMaterial& standard, const ImpostorParams& params,
                                   const engine::Texture& colour, const engine::Texture& normal_depth);

// The extension record of a material read back as T (zeros past its end).
template <class T>
T extension_record(const engine::Material& m) {
  T out{};
  if (m.extension) {
    std::memcpy(&out, m.extension->uniform.data(), std::min(sizeof(T), m.extension->uniform.size()));
  }
  return out;
}

}  // namespace quorvane::scene
