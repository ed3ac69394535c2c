#version 450
// Shadow stage of the trees' foliage: the shadow sways as the leaves do.
#include "engine_animated_shadow.glsl"
#include "foliage_sway.glsl"

vec3 animated_world_position(mat4 model, float seconds) { return foliage_world_position(model, seconds); }
