#version 450
// Photographed tuft cards around the camera.
#define GRASS_CARDS true
#include "grass_stage.glsl"
