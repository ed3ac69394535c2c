#version 450
// The bark of a procedural tree: no card tint.
#define FOLIAGE_MODEL false
#define FOLIAGE_TINT false
#define FOLIAGE_CROWN false
#include "foliage_stage.glsl"
