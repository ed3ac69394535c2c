#version 450
// Grass blades around the camera.
#define GRASS_CARDS false
#define ENGINE_PACKED_VARYINGS 1
#include "grass_stage.glsl"
