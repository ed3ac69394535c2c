#version 450
// Colour stage of the swaying test material: the standard transform, slid.
#include "engine_vertex.glsl"
#include "sway_probe.glsl"

void main() {
  standard_vertex();
  v_world_pos = sway_probe_position(instance_model(), frame.globals.x);
  gl_Position = frame.view_proj * vec4(v_world_pos, 1.0);
}
