// Descriptor sets shared by every scene shader.
// Set 0: the frame (camera, light, sky, fog, tone mapping), the cascaded
// shadow map (one array layer per cascade) and the scene depth.
// Set 1: the standard material. Set 2: a material extension's own record
// and textures. Push constant: the model matrix.

layout(set = 0, binding = 0, std140) uniform FrameData {
  mat4 view_proj;
  mat4 inv_view_proj;
  mat4 cascade_view_proj[4];  // world → light clip space of each shadow cascade
  vec4 camera_pos;     // xyz
  vec4 shadow_eye;     // xyz: position of the camera the cascades follow (the first one)
  vec4 shadow_forward; // xyz: its unit view direction
  vec4 light_dir;      // xyz: direction the light travels; w: 1 when it casts shadows
  vec4 light_color;    // rgb: colour times illuminance; w: 1 when there is a light
  vec4 ambient;        // rgb: colour times brightness
  vec4 fog_color;      // rgb; a: amount (0: no fog)
  vec4 fog_params;     // start, end, exposure, tone mapping (0 none, 1 ACES fitted, 2 neutral)
  vec4 sky_zenith;     // rgb; w: 1 when the sky is drawn
  vec4 sky_horizon;    // rgb; w: cosine of the sun disk radius
  vec4 sky_ground;     // rgb; w: brightness
  vec4 shadow_params;  // depth bias (m), normal bias (texels), 1 / map size, cascade count
  vec4 cascade_far;    // view depth (m) where each cascade ends
  vec4 cascade_blend;  // view depth where each cascade starts blending into the next
  vec4 cascade_texel;  // world size (m) of one texel of each cascade
  vec4 clear_color;
  vec4 globals;        // x: elapsed seconds (the app's clock), y: last frame's duration
} frame;

layout(set = 0, binding = 1) uniform sampler2DArrayShadow shadow_map;
// Depth (0…1, as gl_FragCoord.z) of the opaque objects the current camera
// sees, from the depth prepass, in pixels of the whole target; 1 where there
// is none. For blended materials such as water; opaque ones must not read it.
layout(set = 0, binding = 2) uniform sampler2D scene_depth;

layout(set = 1, binding = 0, std140) uniform MaterialData {
  vec4 base_color;
  vec4 emissive;   // rgb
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

layout(push_constant) uniform DrawData {
  mat4 model;
  uint shadow_cascade;  // shadow pass only: the cascade being drawn
  // Distance fade of the item (its visibility range): 0 whole; −16…−1
  // fading in, 1…15 fading out, in 4 × 4 ordered-dither steps.
  int dither;
} draw;
