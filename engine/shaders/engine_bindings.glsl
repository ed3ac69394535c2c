// Descriptor sets shared by every scene shader.
// Set 0: the frame (camera, light, sky, fog, tone mapping), the cascaded
// shadow map (one array layer per cascade), the scene depth, the ambient
// occlusion and the transmission texture.
// Set 1: the standard material. Set 2: a material extension's own record
// and textures. Per-instance vertex data (engine_instance.glsl): the model
// matrix and four numbers of the item's own. Push constants: the shadow
// cascade and the distance fade of the instances drawn.

#include "engine_frame.glsl"

layout(set = 0, binding = 1) uniform sampler2DArrayShadow shadow_map;
// Depth (0…1, as gl_FragCoord.z) of the opaque objects the current camera
// sees, from the depth prepass, in pixels of the whole target; 1 where there
// is none. For blended materials such as water; opaque ones must not read it.
layout(set = 0, binding = 2) uniform sampler2D scene_depth;
// Ambient occlusion of the opaque scene (1: open), when frame.post.y is 1.
layout(set = 0, binding = 3) uniform sampler2D ssao_texture;
// The opaque scene's colour as the target holds it, drawn before blended
// objects, when frame.post.z is 1 (for transmissive materials such as water).
layout(set = 0, binding = 4) uniform sampler2D transmission_texture;

layout(set = 1, binding = 0, std140) uniform MaterialData {
  vec4 base_color;
  vec4 emissive;   // rgb; w: diffuse transmission 0…1
  vec4 params;     // metallic, perceptual roughness, reflectance, alpha cutoff
  uvec4 flags;     // x: MATERIAL_* bits; y: alpha mode (0 opaque, 1 mask, 2 blend)
} material;
layout(set = 1, binding = 1) uniform sampler2D base_color_texture;
layout(set = 1, binding = 2) uniform sampler2D normal_map_texture;
layout(set = 1, binding = 3) uniform sampler2D occlusion_texture;

#define MATERIAL_UNLIT 1u
#define MATERIAL_FOG 2u
#define MATERIAL_RECEIVES_SHADOWS 4u
#define MATERIAL_NORMAL_MAP 8u
#define MATERIAL_DOUBLE_SIDED 16u
#define MATERIAL_OCCLUSION_MAP 32u
#define MATERIAL_TRANSMISSION 64u
#define MATERIAL_BASE_TEXTURE 128u

layout(push_constant) uniform DrawData {
  uint shadow_cascade;  // shadow pass only: the cascade being drawn
  // Distance fade of the instances drawn (their visibility range): 0 whole;
  // −16…−1 fading in, 1…15 fading out, in 4 × 4 ordered-dither steps.
  int dither;
} draw;

// Whether this pipeline may drop fragments (alpha mask, distance fade).
// Opaque items drawn whole get pipelines without it: a fragment stage that
// never discards lets the rasteriser test and write depth before shading.
layout(constant_id = 0) const bool ENGINE_MAY_DISCARD = true;
// Whether this pipeline draws a cut-out (alpha-masked) material in a camera's
// pass: its lighting may take the cheaper paths such surfaces hide.
layout(constant_id = 1) const bool ENGINE_CUT_OUT = false;
// The material's costly paths (unlit, shadows received, normal and occlusion
// maps, light passing through, a base colour picture) as a camera's pass
// knows them when it makes the pipeline: the paths a material never takes
// are then left out, which a device running every branch of a group of
// pixels (a software one) would otherwise pay for. All bits set: not known,
// the material's record says.
layout(constant_id = 2) const uint ENGINE_MATERIAL_PATHS = 0xFFFFFFFFu;
bool material_has(uint bit) {
  return ((ENGINE_MATERIAL_PATHS == 0xFFFFFFFFu ? material.flags.x : ENGINE_MATERIAL_PATHS) & bit) != 0u;
}
