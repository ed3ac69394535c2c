// Vertex stage inputs and outputs of the scene shaders.
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"

layout(location = 0) out vec3 v_world_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec4 v_tangent;
layout(location = 4) out vec4 v_color;

// The standard transform: world position, normal and tangent, clip position.
void standard_vertex() {
  mat4 model = instance_model();
  vec4 world = model * vec4(in_position, 1.0);
  mat3 normal_matrix = transpose(inverse(mat3(model)));
  v_world_pos = world.xyz;
  v_normal = normalize(normal_matrix * in_normal);
  v_tangent = vec4(normalize(mat3(model) * in_tangent.xyz), in_tangent.w);
  v_uv = in_uv;
  v_color = in_color;
  gl_Position = frame.view_proj * world;
}
