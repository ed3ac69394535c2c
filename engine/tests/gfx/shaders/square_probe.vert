#version 450
// Vertex stage of the geometry test material: each point's world position.
#include "engine_bindings.glsl"
#include "engine_vertex_inputs.glsl"

layout(location = 0) out vec3 g_centre;

void main() {
  g_centre = (instance_model() * vec4(in_position, 1.0)).xyz;
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
