#version 450
#include "engine_pbr.glsl"

void main() { out_color = pbr_finish(pbr_input_standard()); }
