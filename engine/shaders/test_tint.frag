#version 450
// The test scene's extension material: its object takes the colour of the
// extension's uniform record, unlit.
#include "engine_pbr.glsl"

layout(set = 2, binding = 0, std140) uniform TintData {
  vec4 tint;
} ext;

void main() {
  PbrInput p = pbr_input_standard();
  out_color = vec4(ext.tint.rgb, p.base_color.a);
}
