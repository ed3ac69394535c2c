#version 450
// Water surfaces with reflections, for high quality (water_surface.glsl).
#define WATER_REFLECTIONS
#define PBR_RECORD_TESTS_PER_PIXEL
#include "water_surface.glsl"
