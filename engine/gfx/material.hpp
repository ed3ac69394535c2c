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
  // Share (0…1) of the diffuse light that passes through a thin surface
  // (leaves): lit from behind, it glows with the light of the far side.
  float diffuse_transmission = 0.0f;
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
//
// A vertex stage that moves the vertices over time (wind sway) gives the
// same motion to the passes that draw the mesh without it: the shadow pass
// (`shadow_vertex_spirv`, written with "engine_animated_shadow.glsl") and,
// under temporal anti-aliasing, the screen motion of the surface
// (`motion_vertex_spirv`, "engine_animated_motion.glsl"). Without them the
// shadow is the still mesh's and the motion the camera's. An item whose
// material has a motion stage is followed every frame: give it only where
// the sway shows, as it costs the vertex stage twice more per frame.
//
// With `geometry_spirv` (on a device with geometry stages,
// `Renderer::geometry_stages`), the mesh's indices are points: the vertex
// stage runs once a point and the geometry stage makes the triangles the
// fragment stage shades (a software device runs every line of a vertex
// stage, so work shared by the corners of a small shape is done once). Such
// an item is drawn only by the colour pass: no shadow, depth or motion
// stages, and the engine's own depth passes leave it out.
struct MaterialExtension {
  std::span<const std::uint32_t> vertex_spirv;    // empty: the standard stage
  std::span<const std::uint32_t> geometry_spirv;  // empty: none, the indices are triangles
  std::span<const std::uint32_t> fragment_spirv;  // empty: the standard stage
  // The own fragment stage drops at least the texels the standard one would
  // (the colour texture's alpha under the cut-off): a masked material's
  // shadow is then cut by that mask too. Stages that draw another picture
  // than the mesh's texture (impostors) leave it false.
  bool keeps_texture_mask = false;
  std::span<const std::uint32_t> shadow_vertex_spirv;  // empty: the still mesh casts the shadow
  std::span<const std::uint32_t> motion_vertex_spirv;  // empty: moves with the camera (or whole)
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
