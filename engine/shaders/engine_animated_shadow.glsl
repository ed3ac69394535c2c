// The shadow pass's vertex stage of a material whose own vertex stage moves
// the vertices over time (wind sway): the material's shader includes this
// file, then defines
//   vec3 animated_world_position(mat4 model, float seconds)
// giving this vertex's world position at that time of the app's clock (as
// its colour stage computes it), and hands the SPIR-V to
// `MaterialExtension::shadow_vertex_spirv`. Masked materials with a colour
// texture keep the mask's shape (texture coordinate at location 0).
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"

layout(location = 0) out vec2 v_uv;

vec3 animated_world_position(mat4 model, float seconds);

void main() {
  v_uv = in_uv;
  const vec3 world = animated_world_position(instance_model(), frame.globals.x);
  gl_Position = frame.cascade_view_proj[draw.shadow_cascade] * vec4(world, 1.0);
}
