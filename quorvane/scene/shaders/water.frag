#version 450
// Water surfaces, without reflections (water_surface.glsl).
#include "water_surface.glsl"
