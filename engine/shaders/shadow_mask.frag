#version 450
// Shadow pass of alpha-masked materials: only the texels the colour pass
// keeps cast a shadow, so a leaf card shades the ground with its leaves
// rather than with its whole rectangle.
#include "engine_bindings.glsl"

layout(location = 0) in vec2 v_uv;

void main() {
  float alpha = material.base_color.a * texture(base_color_texture, v_uv).a;
  if (alpha < material.params.w) discard;
}
