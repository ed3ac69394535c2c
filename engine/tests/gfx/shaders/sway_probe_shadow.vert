#version 450
// Shadow stage of the swaying test material.
#include "engine_animated_shadow.glsl"
#include "sway_probe.glsl"

vec3 animated_world_position(mat4 model, float seconds) { return sway_probe_position(model, seconds); }
