#version 450
// Photographed tuft cards around the camera.
#define GRASS_CARDS true
#define ENGINE_PACKED_VARYINGS 1
#include "grass_stage.glsl"
