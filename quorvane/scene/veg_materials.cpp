/*
 * Builds the vegetation's engine materials by joining a standard material to an extension that
 * holds shader stages, a uniform record and, for grass and impostors, textures. foliage_material
 * is the base: leaf_card_material and impostor_card_material call it and then replace single parts
 * of the extension. grass_material and impostor_material fill their own extension from scratch.
 * The shader words are compiled in as constant arrays, and the stages are views of them.
 */
#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene {

namespace {

const std::uint32_t k_foliage_vert[] = {
#include "shaders/foliage.vert.inc"
};
const std::uint32_t k_foliage_leaves_vert[] = {
#include "shaders/foliage_leaves.vert.inc"
};
const std::uint32_t k_foliage_bark_vert[] = {
#include "shaders/foliage_bark.vert.inc"
};
const std::uint32_t k_foliage_impostor_cards_vert[] = {
#include "shaders/foliage_impostor_cards.vert.inc"
};
const std::uint32_t k_foliage_leaf_frag[] = {
#include "shaders/foliage_leaf.frag.inc"
};
const std::uint32_t k_grass_frag[] = {
#include "shaders/grass.frag.inc"
};
const std::uint32_t k_foliage_shadow_vert[] = {
#include "shaders/foliage_shadow.vert.inc"
};
const std::uint32_t k_foliage_motion_vert[] = {
#include "shaders/foliage_motion.vert.inc"
};
const std::uint32_t k_grass_vert[] = {
#include "shaders/grass.vert.inc"
};
const std::uint32_t k_grass_cards_vert[] = {
#include "shaders/grass_cards.vert.inc"
};
const std::uint32_t k_grass_points_vert[] = {
#include "shaders/grass_points.vert.inc"
};
const std::uint32_t k_grass_blade_geom[] = {
#include "shaders/grass_blade.geom.inc"
};
const std::uint32_t k_grass_card_points_vert[] = {
#include "shaders/grass_card_points.vert.inc"
};
const std::uint32_t k_grass_card_geom[] = {
#include "shaders/grass_card.geom.inc"
};
const std::uint32_t k_grass_motion_vert[] = {
#include "shaders/grass_motion.vert.inc"
};
const std::uint32_t k_impostor_vert[] = {
#include "shaders/impostor.vert.inc"
};
const std::uint32_t k_impostor_frag[] = {
#include "shaders/impostor.frag.inc"
};

// Nearest filtering returns stored texels unblended, and clamping repeats the border texel outside
// the image instead of wrapping to the opposite side.
engine::SamplerDesc nearest_clamped() {
  engine::SamplerDesc s;
  s.mag = s.min = s.mip = engine::FilterMode::Nearest;
  s.address_u = s.address_v = engine::AddressMode::ClampToEdge;
  return s;
}

}  // namespace

// These spans view arrays with static storage, so they stay valid for the whole run and nobody has
// to free them.
std::span<const std::uint32_t> foliage_vertex_spirv() { return k_foliage_vert; }
std::span<const std::uint32_t> grass_vertex_spirv() { return k_grass_vert; }
std::span<const std::uint32_t> impostor_vertex_spirv() { return k_impostor_vert; }
std::span<const std::uint32_t> impostor_fragment_spirv() { return k_impostor_frag; }

// The vertex stage depends on two arguments: a mode above 0.5 takes the general stage whatever the
// tint, otherwise a positive tint takes the leaves stage and a zero tint the bark stage. For
// example, mode 0 with tint 1 gives leaves, and the default arguments give bark.
engine::Material foliage_material(const engine::StandardMaterial& standard, float softness, float mode,
                                  float card_tint) {
  engine::Material m;
  m.standard = standard;
  engine::MaterialExtension ext;
  // A procedural tree's leaves or bark take a stage without the other
  // kinds' work.
  ext.vertex_spirv = mode > 0.5f ? foliage_vertex_spirv()
                     : card_tint > 0.0f ? std::span<const std::uint32_t>(k_foliage_leaves_vert)
                                        : std::span<const std::uint32_t>(k_foliage_bark_vert);
  // Their shadows sway with them, and temporal anti-aliasing follows them.
  ext.shadow_vertex_spirv = k_foliage_shadow_vert;
  ext.motion_vertex_spirv = k_foliage_motion_vert;
  FoliageParams p;
  // The third component, the strength, is 0, so the record as built describes still air; only
  // direction and softness are set.
  p.wind = {1.0f, 0.0f, 0.0f, softness};
  p.mode = {mode, card_tint, 0.0f, 0.0f};
  ext.set_uniform(p);
  m.extension = std::move(ext);
  return m;
}

engine::Material leaf_card_material(const engine::StandardMaterial& standard) {
  engine::Material m = foliage_material(standard, 1.0f, 0.0f, 1.0f);
  // foliage_material fills the extension on every path, so it can be dereferenced here. The
  // vertex, shadow and motion stages it chose stay in place.
  m.extension->fragment_spirv = k_foliage_leaf_frag;
  // Its cards are cut by the leaves' picture as the standard stage cuts
  // them, so their shadows show leaves, not rectangles.
  m.extension->keeps_texture_mask = true;
  return m;
}

engine::Material impostor_card_material(const engine::StandardMaterial& standard) {
  // The default mode and tint select the bark vertex stage, which the next line replaces; the
  // shadow and motion stages are kept.
  engine::Material m = foliage_material(standard, 1.0f);
  m.extension->vertex_spirv = k_foliage_impostor_cards_vert;
  return m;
}

engine::Material grass_material(const grass::GrassParams& params, const GrassImages& images,
                                const engine::Texture* tuft_atlas, bool points) {
  engine::Material m;
  m.standard.perceptual_roughness = 0.85f;
  m.standard.double_sided = true;
  m.standard.casts_shadows = false;
  // The atlas pointer doubles as the switch between tuft cards and blades: null means blades. It
  // is only read during this call.
  if (tuft_atlas) {
    m.standard.base_color_texture = *tuft_atlas;
    m.standard.alpha_mode = engine::AlphaMode::Mask;
    m.standard.alpha_cutoff = 0.5f;
    m.standard.reflectance = 0.15f;
  } else {
    // Blades receive no shadow: their few millimetres would only flicker
    // in the shadow map's texels.
    m.standard.reflectance = 0.25f;
    m.standard.receives_shadows = false;
  }
  engine::MaterialExtension ext;
  ext.vertex_spirv = tuft_atlas ? std::span<const std::uint32_t>(k_grass_cards_vert) : grass_vertex_spirv();
  // Under temporal anti-aliasing the blades' sway is followed.
  ext.motion_vertex_spirv = k_grass_motion_vert;
  // This block must stay after the assignments above, because it replaces the vertex stage and
  // clears the motion stage they set.
  if (points) {
    // Naming the span type on one branch matters: two arrays of different lengths would otherwise
    // decay to bare pointers and lose their sizes.
    ext.vertex_spirv = tuft_atlas ? std::span<const std::uint32_t>(k_grass_card_points_vert) : k_grass_points_vert;
    ext.geometry_spirv = tuft_atlas ? std::span<const std::uint32_t>(k_grass_card_geom) : k_grass_blade_geom;
    ext.motion_vertex_spirv = {};
  }
  ext.fragment_spirv = k_grass_frag;
  ext.set_uniform(params);
  // The textures are told apart by position alone, so the order height, surface, colour must agree
  // with the grass shader. Only the colour image brings its own sampler.
  ext.textures = {{images.height, nearest_clamped()},
                  {images.surface, nearest_clamped()},
                  {images.colour, images.colour_sampler}};
  m.extension = std::move(ext);
  return m;
}

engine::Material impostor_material(const engine::StandardMaterial& standard, const ImpostorParams& params,
                                   const engine::Texture& colour, const engine::Texture& normal_depth) {
  engine::Material m;
  m.standard = standard;
  engine::MaterialExtension ext;
  ext.vertex_spirv = impostor_vertex_spirv();
  ext.fragment_spirv = impostor_fragment_spirv();
  ext.set_uniform(params);
  // Copied because the argument is const; whatever sampler the caller gave the normal-depth atlas
  // is ignored.
  engine::Texture nd = normal_depth;
  nd.sampler = colour.sampler;  // one sampler serves both atlases
  ext.textures = {colour, nd};
  m.extension = std::move(ext);
  return m;
}

}  // namespace quorvane::scene
