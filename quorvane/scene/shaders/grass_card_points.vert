#version 450
// Tuft cards around the camera given as points, one a quad (its first
// corner, the atlas corner across from it in in_normal): the quad's shape is
// worked out once here, and grass_card.geom makes its four corners.
#define GRASS_CARDS true
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"
#include "grass_blade.glsl"

layout(location = 0) out vec4 c_root;   // foot, height
layout(location = 1) out vec4 c_dirs;   // across, the way it sways
layout(location = 2) out vec4 c_sizes;  // half width, the breeze's sway, 1 drawn (0 not)
layout(location = 3) out vec3 c_color;
layout(location = 4) out vec4 c_atlas;  // u0, v1 (foot left), u1, v0 (top right)

void main() {
  CardShape c;
  int corner;
  const bool shown = grass_card(instance_model(), frame.globals.x, c, corner) && !c.gone;
  c_root = vec4(c.root, c.h);
  c_dirs = vec4(c.face, c.lean);
  c_sizes = vec4(c.half_width, c.wind, shown ? 1.0 : 0.0, 0.0);
  c_color = c.color;
  c_atlas = vec4(in_uv, in_normal.xy);
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
