#pragma once
// The standard physically based material and material extensions.

#include <glm/glm.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "engine/gfx/image.hpp"

namespace engine {

// Handles into the renderer's stores (index + 1; 0 = none).
struct MeshHandle { std::uint32_t id = 0; friend bool operator==(MeshHandle, MeshHandle) = default; };
struct ImageHandle { std::uint32_t id = 0; friend bool operator==(ImageHandle, ImageHandle) = default; };
struct MaterialHandle { std::uint32_t id = 0; friend bool operator==(MaterialHandle, MaterialHandle) = default; };

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

struct Texture {
  ImageHandle image;
  SamplerDesc sampler;
};

struct StandardMaterial {
  glm::vec4 base_color{1.0f};  // linear RGBA
  std::optional<Texture> base_color_texture;
  float metallic = 0.0f;
  float perceptual_roughness = 0.5f;
  float reflectance = 0.5f;  // 0.5 = 4 % at normal incidence
  glm::vec3 emissive{0.0f};  // linear, added after lighting
  std::optional<Texture> normal_map_texture;
  std::optional<Texture> occlusion_texture;  // red channel
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;  // Mask
  bool double_sided = false;
  bool unlit = false;
  bool fog_enabled = true;
  bool casts_shadows = true;
  bool receives_shadows = true;
  float depth_bias = 0.0f;  // in depth units, pulls coplanar decals forward
};

// An extension keeps the standard material (its textures and uniforms stay
// bound) and adds its own uniform record and textures, in descriptor set 2:
// binding 0 the record, bindings 1… the textures in order (2-D or 2-D array
// views, as the image has layers). Its SPIR-V replaces the fragment and/or
// vertex stage; shaders include "engine_pbr.glsl" for the shared inputs and
// lighting functions.
struct MaterialExtension {
  std::span<const std::uint32_t> vertex_spirv;    // empty: the standard stage
  std::span<const std::uint32_t> fragment_spirv;  // empty: the standard stage
  std::vector<std::uint8_t> uniform;              // std140 layout, as the shader declares it
  std::vector<Texture> textures;

  template <class T>
  void set_uniform(const T& value) {
    uniform.resize(sizeof(T));
    std::memcpy(uniform.data(), &value, sizeof(T));
  }
};

struct Material {
  StandardMaterial standard;
  std::optional<MaterialExtension> extension;
};

}  // namespace engine
