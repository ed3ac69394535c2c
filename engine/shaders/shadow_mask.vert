#version 450
// Shadow pass of alpha-masked materials (leaf cards, tufts): the position in
// the cascade's light space and the texture coordinate the mask is read at.
#include "engine_bindings.glsl"
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 2) in vec2 in_uv;

layout(location = 0) out vec2 v_uv;

void main() {
  v_uv = in_uv;
  gl_Position = frame.cascade_view_proj[draw.shadow_cascade] * instance_model() * vec4(in_position, 1.0);
}
