#version 450
// Grass blades around the camera.
#define GRASS_CARDS false
#include "grass_stage.glsl"
