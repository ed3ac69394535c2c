#version 450
// One camera-facing quad per photographed tree, many trees merged in one
// mesh. Each pixel later blends the three baked views nearest to the
// viewing direction, each reprojected onto its own plane.
#include "engine_vertex.glsl"
#include "impostor_common.glsl"

layout(location = 5) out vec2 o_uv0;
layout(location = 6) out vec2 o_uv1;
layout(location = 7) out vec2 o_uv2;
layout(location = 8) flat out ivec2 o_c0;
layout(location = 9) flat out ivec2 o_c1;
layout(location = 10) flat out ivec2 o_c2;
layout(location = 11) flat out vec3 o_w;
layout(location = 12) flat out vec4 o_to_cam;
layout(location = 13) flat out int o_dither;
layout(location = 14) flat out vec4 o_rot;
layout(location = 15) flat out vec3 o_tint;

const vec3 TINTS[3] = vec3[3](vec3(1.0), vec3(0.93, 0.97, 0.88), vec3(1.06, 1.03, 0.92));

vec4 rot;

vec3 tree_to_world(vec3 p) {
  vec3 q = vec3(p.x * rot.z, p.y * rot.w, p.z * rot.z);
  return vec3(q.x * rot.y + q.z * rot.x, q.y, -q.x * rot.x + q.z * rot.y);
}

vec3 world_to_tree_dir(vec3 d) {
  vec3 q = vec3(d.x * rot.y - d.z * rot.x, d.y, d.x * rot.x + d.z * rot.y);
  return vec3(q.x / rot.z, q.y / rot.w, q.z / rot.z);
}

vec2 frame_uv(ivec2 cell, vec3 q, vec3 v) {
  float n = imp.frames.x;
  vec3 d = hemi_oct_decode(vec2(cell) / (n - 1.0));
  vec3 r = basis_right(d);
  vec3 u = cross(d, r);
  float t = dot(q, d) / max(dot(v, d), 0.05);
  vec3 p = q - v * t;
  float radius = imp.center_radius.w;
  return vec2(dot(p, r) / radius * 0.5 + 0.5, 0.5 - dot(p, u) / radius * 0.5);
}

void main() {
  rot = vec4(in_color.x, in_color.y, in_uv1.x, in_uv1.y);
  o_rot = rot;
  o_tint = TINTS[int(clamp(in_color.z * 2.0 + 0.5, 0.0, 2.0))];
  vec3 foot = (instance_model() * vec4(in_position, 1.0)).xyz;
  vec3 c = imp.center_radius.xyz;
  float radius = imp.center_radius.w;
  v_tangent = vec4(1.0, 0.0, 0.0, 1.0);
  v_color = vec4(1.0);
  v_uv = in_uv;

  // Near the camera the tree is drawn by its meshes: the quad collapses.
  int lods = int(in_color.w + 0.5);
  float start = lods >= 1 ? imp.lod.y : 0.0;
  float dist = distance(frame.camera_pos.xyz, foot);
  o_dither = 0;
  if (start > 0.0) {
    if (dist < start) {
      gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
      return;
    }
    float level = roundEven((dist - start) / (start * 0.08) * 16.0);
    o_dither = -16 + int(clamp(level, 0.0, 16.0));
  }

  vec3 cw = foot + tree_to_world(c);
  vec3 dir = normalize(frame.camera_pos.xyz - cw);
  vec3 v = world_to_tree_dir(dir);
  v = normalize(vec3(v.x, max(v.y, 0.0), v.z) + vec3(0.0, 0.0001, 0.0));

  float n = imp.frames.x;
  vec2 g = hemi_oct_encode(v) * (n - 1.0);
  vec2 base = clamp(floor(g), vec2(0.0), vec2(n - 2.0));
  vec2 f = g - base;
  ivec2 b = ivec2(base);
  o_c1 = b + ivec2(1, 0);
  o_c2 = b + ivec2(0, 1);
  if (f.x + f.y < 1.0) {
    o_c0 = b;
    o_w = vec3(1.0 - f.x - f.y, f.x, f.y);
  } else {
    o_c0 = b + ivec2(1, 1);
    o_w = vec3(f.x + f.y - 1.0, 1.0 - f.y, 1.0 - f.x);
  }

  vec2 corner = in_uv * 2.0 - 1.0;
  vec3 r = basis_right(v);
  vec3 u = cross(v, r);
  float el = clamp(v.y, 0.0, 1.0);
  float half_w = min(imp.extent.x, radius);
  float half_h = min(imp.extent.y * sqrt(1.0 - el * el) + imp.extent.x * el, radius);
  vec3 q = r * corner.x * half_w + u * corner.y * half_h;
  o_uv0 = frame_uv(o_c0, q, v);
  o_uv1 = frame_uv(o_c1, q, v);
  o_uv2 = frame_uv(o_c2, q, v);

  vec3 wp = foot + tree_to_world(c + q);
  float hf = clamp((c.y + q.y) / max(imp.frames.w, 1.0), 0.0, 1.0);
  float phase = dot(foot.xz, vec2(0.131, 0.077));
  float s = imp.wind.z;
  float gust = sin(frame.globals.x * (0.6 + 0.5 * s) + phase) * (0.006 + 0.03 * s);
  wp += vec3(imp.wind.x, 0.0, imp.wind.y) * gust * hf * hf * imp.frames.w * rot.w;

  float k = length(tree_to_world(v));
  o_to_cam = vec4(dir, k);
  v_world_pos = wp;
  v_normal = dir;
  gl_Position = frame.view_proj * vec4(wp, 1.0);
}
