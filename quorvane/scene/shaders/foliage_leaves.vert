#version 450
// The leaf cards of a procedural tree.
#define FOLIAGE_MODEL false
#define FOLIAGE_TINT true
#define FOLIAGE_CROWN true
#define ENGINE_PACKED_VARYINGS 1
#include "foliage_stage.glsl"
