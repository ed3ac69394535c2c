#version 450
// Leaves, twigs and bark of any tree (photographed models among them).
#include "foliage_stage.glsl"
