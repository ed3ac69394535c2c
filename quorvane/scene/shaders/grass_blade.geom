#version 450
// The triangle of a grass blade given as a point (grass_points.vert): its
// two foot corners and its tip, as the three-corner blade mesh has them.
#include "engine_bindings.glsl"
#include "grass_corner.glsl"

layout(points) in;
layout(triangle_strip, max_vertices = 3) out;

layout(location = 0) in vec4 g_root[];
layout(location = 1) in vec4 g_dirs[];
layout(location = 2) in vec4 g_sizes[];
layout(location = 3) in vec3 g_tint[];

#define ENGINE_PACKED_VARYINGS 1
#define ENGINE_VARYING out
#include "engine_varyings.glsl"
#include "engine_varyings_write.glsl"

void main() {
  const float width = g_sizes[0].w;
  if (!(width > 0.0)) return;
  BladeShape s;
  s.root = g_root[0].xyz;
  s.h = g_root[0].w;
  s.face = g_dirs[0].xy;
  s.lean = g_dirs[0].zw;
  s.bend = g_sizes[0].x;
  s.half_width = g_sizes[0].y;
  s.low = g_sizes[0].z;
  s.tint = g_tint[0];
  s.gone = false;
  const vec2 corners[3] = vec2[3](vec2(-width, 0.0), vec2(width, 0.0), vec2(0.0, 1.0));
  for (int i = 0; i < 3; ++i) {
    Blade b = blade_corner(s, corners[i].x, corners[i].y);
    v_world_pos = b.p;
    v_normal = b.normal;
    varyings_surface(corners[i], vec4(b.color, 1.0), vec4(1.0, 0.0, 0.0, 1.0));
    gl_Position = frame.view_proj * vec4(b.p, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
