// Vertex stage inputs and outputs of the scene shaders.
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"

#define ENGINE_VARYING out
#include "engine_varyings.glsl"

#include "engine_varyings_write.glsl"

// The standard transform: world position, normal and tangent, clip position.
void standard_vertex() {
  mat4 model = instance_model();
  vec4 world = model * vec4(in_position, 1.0);
  mat3 normal_matrix = transpose(inverse(mat3(model)));
  v_world_pos = world.xyz;
  v_normal = normalize(normal_matrix * in_normal);
  varyings_surface(in_uv, in_color, vec4(normalize(mat3(model) * in_tangent.xyz), in_tangent.w));
  gl_Position = frame.view_proj * world;
}
