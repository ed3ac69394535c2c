#version 450
// Leaves, twigs and bark of the trees: the standard transform plus the wind
// sway of foliage_sway.glsl (shared with their shadow and motion stages).
#include "engine_vertex.glsl"
#include "foliage_sway.glsl"

void main() {
  standard_vertex();
  v_world_pos = foliage_world_position(instance_model(), frame.globals.x);
  gl_Position = frame.view_proj * vec4(v_world_pos, 1.0);
}
