#version 450
// The impostor cards of procedural trees: no card tint, and each card fades
// out when seen edge-on.
#define FOLIAGE_MODEL false
#define FOLIAGE_TINT false
#define FOLIAGE_CROWN false
#define FOLIAGE_FACING true
#include "foliage_stage.glsl"
