#version 450
// Motion stage of the swaying test material.
#include "engine_animated_motion.glsl"
#include "sway_probe.glsl"

vec3 animated_world_position(mat4 model, float seconds) { return sway_probe_position(model, seconds); }
