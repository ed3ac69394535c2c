#version 450
// Screen motion of the trees' swaying foliage (temporal anti-aliasing).
#include "engine_animated_motion.glsl"
#include "foliage_sway.glsl"

vec3 animated_world_position(mat4 model, float seconds) { return foliage_world_position(model, seconds); }
