#version 450
// Geometry stage of the test material: a 1 m square facing +z round each point.
#include "engine_bindings.glsl"

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

layout(location = 0) in vec3 g_centre[];

layout(location = 0) out vec3 v_world_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec4 v_tangent;
layout(location = 4) out vec4 v_color;

void main() {
  for (int i = 0; i < 4; ++i) {
    vec2 c = vec2(float(i & 1), float(i >> 1)) - 0.5;
    vec3 p = g_centre[0] + vec3(c, 0.0);
    v_world_pos = p;
    v_normal = vec3(0.0, 0.0, 1.0);
    v_uv = c + 0.5;
    v_tangent = vec4(1.0, 0.0, 0.0, 1.0);
    v_color = vec4(1.0);
    gl_Position = frame.view_proj * vec4(p, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
