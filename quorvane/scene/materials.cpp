/*
 * Builds the terrain and water materials from the engine's standard material, an embedded fragment
 * shader, a uniform record and a texture list. Uniform fields and texture positions form a
 * contract with the shaders, so they change together. Water also depends on time: animate_water
 * rewrites the elapsed seconds in materials that water_material made.
 */
#include "quorvane/scene/materials.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gfx/render_plugin.hpp"
#include "engine/time.hpp"
#include "quorvane/scene/grass_lod.hpp"
#include "quorvane/scene/grass_tiles.hpp"

namespace quorvane::scene {

namespace {

const std::uint32_t k_terrain_frag[] = {
#include "shaders/terrain.frag.inc"
};

const std::uint32_t k_water_frag[] = {
#include "shaders/water.frag.inc"
};
const std::uint32_t k_water_reflections_frag[] = {
#include "shaders/water_reflections.frag.inc"
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const std::uint32_t> terrain_fragment_spirv() { return k_terrain_frag; }
std::span<const std::uint32_t> water_fragment_spirv(bool reflections) {
  if (reflections) return k_water_reflections_frag;
  return k_water_frag;
}

// Leaves `grass` at zero; the caller fills it in, as switch_terrain_to_photos does from its slot.
TerrainUniform terrain_uniform(const terrain::TerrainParams& built, const gfx::TerrainPhoto* photo,
                               bool hex_tiling) {
  TerrainUniform u;
  u.grid = built.grid;
  u.fade = built.fade;
  u.tex = built.tex;
  u.layers = built.layers;
  if (photo) {
    u.layers = photo->layers;
    u.tex = {1.0f, hex_tiling ? 1.0f : 0.0f, 120.0f, 420.0f};
  }
  return u;
}

std::array<float, 4> grass_ground_layer(std::uint8_t level) {
  const float radius = grass::level_settings(level).zone_radius;
  return {radius, 7.0f, 1.0f, grass::full_density_distance(radius)};
}

engine::Material terrain_material(const TerrainUniform& params, const TerrainImages& images,
                                  const terrain::TerrainBuild& build, float refl) {
  engine::Material m;
  m.standard.base_color_texture = engine::Texture{images.base, build.base.sampler};
  m.standard.perceptual_roughness = 0.9f;
  m.standard.reflectance = refl;
  engine::MaterialExtension ext;
  ext.fragment_spirv = terrain_fragment_spirv();
  ext.set_uniform(params);
  // Position is the binding. switch_terrain_to_photos replaces entries 4 and 5, the layer colours
  // and normal-heights, by index, so inserting a texture before them would break it. It swaps only
  // the images, and the samplers set here remain.
  ext.textures = {
      {images.surface, build.surface.sampler},
      {images.mow, build.mow.sampler},
      {images.detail, build.detail.sampler},
      {images.base, build.base.sampler},
      {images.layer_color, gfx::flat_layer_array(true).sampler},
      {images.layer_nh, gfx::flat_layer_array(true).sampler},
      {images.underlay, build.underlay.sampler},
      {images.edges, build.edges.sampler},
      {images.water_mask, build.water_mask.sampler},
      {images.fields, build.fields.sampler},
  };
  m.extension = std::move(ext);
  return m;
}

engine::Material water_material(bool high, const WaterGround& ground, float elapsed_seconds) {
  engine::Material m;
  m.standard.alpha_mode = engine::AlphaMode::Blend;
  m.standard.perceptual_roughness = 0.04f;
  m.standard.metallic = 0.0f;
  m.standard.reflectance = 0.5f;
  m.standard.casts_shadows = false;
  m.standard.receives_shadows = false;
  WaterUniform u;
  // The same `high` sets this flag and picks the shader below, so the two agree.
  u.ssr = {high ? 1.0f : 0.0f, elapsed_seconds, ground.cells_per_metre, 0.0f};
  u.ground = ground.mapping;
  engine::MaterialExtension ext;
  ext.fragment_spirv = water_fragment_spirv(high);
  ext.set_uniform(u);
  ext.textures = {{ground.image, ground.sampler}, {ground.mask, ground.mask_sampler}};
  m.extension = std::move(ext);
  return m;
}

void animate_water(engine::World& world) {
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  const auto* time = world.try_resource<engine::Time>();
  if (!dev || !dev->renderer || !time) return;
  std::vector<engine::MaterialHandle> done;
  for (const engine::MeshMaterial3d& mat : world.query<const engine::MeshMaterial3d, engine::With<WaterSurface>>()) {
    // Several surfaces may share one material, which needs updating only once per call.
    if (std::find(done.begin(), done.end(), mat.handle) != done.end()) continue;
    done.push_back(mat.handle);
    const engine::Material* current = dev->renderer->material(mat.handle);
    if (!current || !current->extension) continue;
    engine::Material next = *current;
    WaterUniform u;
    // Starts from the stored record so that the ground mapping and the other values survive; only
    // the time changes. The copy is limited to the shorter size, and fields beyond it keep their
    // defaults.
    std::memcpy(&u, next.extension->uniform.data(), std::min(sizeof(u), next.extension->uniform.size()));
    u.ssr[1] = time->elapsed();
    next.extension->set_uniform(u);
    (void)dev->renderer->set_material(mat.handle, next);
  }
}

}  // namespace quorvane::scene
