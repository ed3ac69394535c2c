#version 450
// Water surfaces with reflections, for high quality (water_surface.glsl).
#define WATER_REFLECTIONS
#include "water_surface.glsl"
