#version 450
// Grass blades and tuft cards: the standard surface without the code they
// never need (a normal or occlusion map, light passing through), from the
// three packed values their vertex or geometry stages hand it.
#define PBR_NORMAL_MAP 0
#define PBR_OCCLUSION_MAP 0
#define PBR_TRANSMISSION 0
#define ENGINE_PACKED_VARYINGS 1
#include "engine_pbr.glsl"

void main() { out_color = pbr_finish(pbr_input_standard()); }
