#version 450
// The headset's panel shows its GUI image as it was drawn: the image holds
// display values, so no light, exposure or tone mapping touches it.
#include "engine_pbr.glsl"

void main() {
  PbrInput p = pbr_input_standard();
  out_color = p.base_color;
}
