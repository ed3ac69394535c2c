#version 450
// Screen motion of an alpha-masked surface (leaf cards): as motion.frag,
// where the mask keeps the surface; elsewhere what lies behind keeps its own.
#include "engine_frame.glsl"

layout(location = 0) in vec4 v_now;
layout(location = 1) in vec4 v_before;
layout(location = 2) in vec2 v_uv;
layout(location = 0) out vec2 out_motion;

layout(set = 1, binding = 0, std140) uniform MaterialData {
  vec4 base_color;
  vec4 emissive;
  vec4 params;  // w: alpha cutoff
  uvec4 flags;
} material;
layout(set = 1, binding = 1) uniform sampler2D base_color_texture;

void main() {
  if (material.base_color.a * texture(base_color_texture, v_uv).a < material.params.w) discard;
  vec2 now = v_now.xy / v_now.w, before = v_before.xy / max(v_before.w, 1e-6);
  out_motion = (before - now) * 0.5 * frame.viewport_rect.zw;
}
