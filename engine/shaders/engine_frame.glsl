// The frame record (camera, light, sky, fog, tone mapping, screen effects),
// in set 0 for scene shaders and in the set FRAME_SET names for full-screen
// passes.
#ifndef FRAME_SET
#define FRAME_SET 0
#endif
layout(set = FRAME_SET, binding = 0, std140) uniform FrameData {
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
  vec4 fog_params;     // start, end, exposure, tone mapping (Tonemapping's value)
  vec4 sky_zenith;     // rgb; w: 1 when the sky is drawn
  vec4 sky_horizon;    // rgb; w: cosine of the sun disk radius
  vec4 sky_ground;     // rgb; w: brightness
  vec4 shadow_params;  // depth bias (m), normal bias (texels), 1 / map size, cascade count
  vec4 cascade_far;    // view depth (m) where each cascade ends
  vec4 cascade_blend;  // view depth where each cascade starts blending into the next
  vec4 cascade_texel;  // world size (m) of one texel of each cascade
  vec4 clear_color;
  vec4 grading;        // x: temperature, y: contrast, z: post saturation, w: 1 when any is set
  vec4 post;           // x: 1 = write scene light (a later pass tone maps); y: SSAO texture valid;
                       // z: transmission texture valid; w: sky light intensity
  vec4 view_params;    // x: near, y: far, zw: target size in pixels
  vec4 viewport_rect;  // xy: the camera's viewport origin, zw: its size (target pixels)
  vec4 fog_extinction; // rgb: per metre; w: 1 for the atmospheric falloff
  vec4 fog_inscatter;  // rgb: per metre
  vec4 fog_glow;       // rgb: colour × alpha × light colour; w: exponent
  vec4 time;           // x: seconds since the renderer started
  vec4 globals;        // x: elapsed seconds (the app's clock), y: last frame's duration
} frame;

// What the frame record keeps the same over a camera's whole pass (tone
// mapping, ambient occlusion, fog), as that pass knows it when it makes a
// scene pipeline: the paths not taken are left out, which a device running
// every branch for every group of pixels (a software one) would otherwise
// pay for. All bits set: not known, the record decides.
layout(constant_id = 3) const uint ENGINE_FRAME_PATHS = 0xFFFFFFFFu;
const uint FRAME_SCENE_LIGHT = 1u;  // the scene light is written as is (a later pass tone maps)
const uint FRAME_SSAO = 2u;         // the ambient occlusion image is valid
const uint FRAME_FOG = 4u;          // the camera has fog
const uint FRAME_FOG_AIR = 8u;      // its atmospheric falloff (else the linear one)
const uint FRAME_FOG_GLOW = 16u;    // its glow round the sun
const uint FRAME_GRADING = 32u;     // the camera's colour grading
const uint FRAME_TONEMAP_SHIFT = 8u;  // three bits: the tone mapping curve (fog_params.w)
bool frame_paths_known() { return ENGINE_FRAME_PATHS != 0xFFFFFFFFu; }
// Whether the path `bit` is taken: as the pipeline knows it, else as the
// frame record says (`recorded`, the same test the pass made for the bit).
bool frame_path(uint bit, bool recorded) { return frame_paths_known() ? (ENGINE_FRAME_PATHS & bit) != 0u : recorded; }
