#version 450
// Grass blades around the camera given as points, one a blade (the first
// corner of the blade mesh's triangle): the blade's shape is worked out once
// here, and grass_blade.geom makes its three corners.
#define GRASS_CARDS false
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"
#include "grass_blade.glsl"

layout(location = 0) out vec4 g_root;   // foot, height
layout(location = 1) out vec4 g_dirs;   // across, the way it bends
layout(location = 2) out vec4 g_sizes;  // bend, half width at the foot, shade at the foot, width scale (0: none)
layout(location = 3) out vec3 g_tint;

void main() {
  BladeShape s;
  // A blade dropped, cleared, or too short to show makes no triangle.
  const bool shown = grass_shape(instance_model(), frame.globals.x, s) && !s.gone;
  g_root = vec4(s.root, s.h);
  g_dirs = vec4(s.face, s.lean);
  g_sizes = vec4(s.bend, s.half_width, s.low, shown ? abs(in_uv.x) : 0.0);
  g_tint = s.tint;
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
