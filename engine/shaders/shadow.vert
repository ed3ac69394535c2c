#version 450
#include "engine_bindings.glsl"
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;

void main() {
  gl_Position = frame.cascade_view_proj[draw.shadow_cascade] * instance_model() * vec4(in_position, 1.0);
}
