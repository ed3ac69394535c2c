#version 450
// Test material: green where an opaque object lies behind the fragment,
// blue where nothing does.
#include "engine_pbr.glsl"

void main() {
  float d = scene_depth_here();
  out_color = d > gl_FragCoord.z && d < 1.0 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
