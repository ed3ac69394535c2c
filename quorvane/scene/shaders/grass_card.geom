#version 450
// The quad of a tuft card given as a point (grass_card_points.vert), as the
// card mesh's four corners have it.
#include "engine_bindings.glsl"
#include "grass_corner.glsl"

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

layout(location = 0) in vec4 c_root[];
layout(location = 1) in vec4 c_dirs[];
layout(location = 2) in vec4 c_sizes[];
layout(location = 3) in vec3 c_color[];
layout(location = 4) in vec4 c_atlas[];

#define ENGINE_PACKED_VARYINGS 1
#define ENGINE_VARYING out
#include "engine_varyings.glsl"
#include "engine_varyings_write.glsl"

void main() {
  if (!(c_sizes[0].z > 0.5)) return;
  CardShape c;
  c.root = c_root[0].xyz;
  c.h = c_root[0].w;
  c.face = c_dirs[0].xy;
  c.lean = c_dirs[0].zw;
  c.half_width = c_sizes[0].x;
  c.wind = c_sizes[0].y;
  c.color = c_color[0];
  c.gone = false;
  const vec4 a = c_atlas[0];
  // Foot left, foot right, top left, top right: the strip of the quad.
  const vec3 corners[4] = vec3[4](vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(-1.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0));
  for (int i = 0; i < 4; ++i) {
    Blade b = card_corner(c, corners[i].x, corners[i].y);
    v_world_pos = b.p;
    v_normal = b.normal;
    varyings_surface(vec2(corners[i].x < 0.0 ? a.x : a.z, corners[i].y > 0.5 ? a.w : a.y), vec4(b.color, 1.0),
                     vec4(1.0, 0.0, 0.0, 1.0));
    gl_Position = frame.view_proj * vec4(b.p, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
