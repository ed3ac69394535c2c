#version 450
// The impostor's pixels: the three nearest baked views blended by weight
// and coverage, lit with the atlas's normals, the shaded point pushed into
// the tree's volume by the atlas's depth.
#include "engine_pbr.glsl"
#include "impostor_common.glsl"

layout(location = 5) in vec2 o_uv0;
layout(location = 6) in vec2 o_uv1;
layout(location = 7) in vec2 o_uv2;
layout(location = 8) flat in ivec2 o_c0;
layout(location = 9) flat in ivec2 o_c1;
layout(location = 10) flat in ivec2 o_c2;
layout(location = 11) flat in vec3 o_w;
layout(location = 12) flat in vec4 o_to_cam;
layout(location = 13) flat in int o_dither;
layout(location = 14) flat in vec4 o_rot;
layout(location = 15) flat in vec3 o_tint;

vec2 atlas_uv(ivec2 cell, vec2 uv) {
  float px = 1.0 / max(imp.frames.z, 1.0);
  return (vec2(cell) + clamp(uv, vec2(px), vec2(1.0 - px))) * imp.frames.y;
}

float in_frame(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))) ? 1.0 : 0.0; }

vec3 oct_decode(vec2 e) {
  vec2 f = e * 2.0 - 1.0;
  vec3 n = vec3(f.x, 1.0 - abs(f.x) - abs(f.y), f.y);
  float t = max(-n.y, 0.0);
  n.x += n.x >= 0.0 ? -t : t;
  n.z += n.z >= 0.0 ? -t : t;
  return normalize(n);
}

vec3 tree_normal_to_world(vec3 n) {
  vec3 q = vec3(n.x / o_rot.z, n.y / o_rot.w, n.z / o_rot.z);
  return normalize(vec3(q.x * o_rot.y + q.z * o_rot.x, q.y, -q.x * o_rot.x + q.z * o_rot.y));
}

void main() {
  if (dither_discard(gl_FragCoord.xy, o_dither)) discard;
  vec2 dx = dFdx(o_uv0) * imp.frames.y, dy = dFdy(o_uv0) * imp.frames.y;
  ivec2 cells[3] = ivec2[3](o_c0, o_c1, o_c2);
  vec2 uvs[3] = vec2[3](o_uv0, o_uv1, o_uv2);
  vec3 colour = vec3(0.0);
  float alpha = 0.0;
  float weights[3];
  for (int k = 0; k < 3; ++k) {
    vec4 s = textureGrad(color_tex, atlas_uv(cells[k], uvs[k]), dx, dy);
    weights[k] = o_w[k] * s.a * in_frame(uvs[k]);
    colour += s.rgb * weights[k];
    alpha += weights[k];
  }
  if (alpha < 0.5) discard;
  colour /= max(alpha, 0.0001);
  vec3 normal_sum = vec3(0.0);
  float depth_sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    if (weights[k] <= 0.0) continue;
    vec4 s = textureGrad(nd_tex, atlas_uv(cells[k], uvs[k]), dx, dy);
    normal_sum += oct_decode(s.rg) * weights[k];
    depth_sum += (2.0 * s.b - 1.0) * weights[k];
  }
  vec3 N = tree_normal_to_world(normalize(normal_sum + vec3(0.0, 0.0001, 0.0)));
  float depth = depth_sum / alpha;

  PbrInput p;
  p.base_color = vec4(colour * o_tint, 1.0) * material.base_color;
  p.metallic = material.params.x;
  p.roughness = material.params.y;
  p.reflectance = material.params.z;
  p.emissive = material.emissive.rgb;
  p.N = N;
  p.world_pos = v_world_pos + o_to_cam.xyz * depth * imp.center_radius.w * o_to_cam.w;
  p.occlusion = 1.0;
  vec4 c = pbr_finish(p);
  out_color = vec4(c.rgb, 1.0);
}
