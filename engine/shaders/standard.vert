#version 450
#include "engine_vertex.glsl"

void main() { standard_vertex(); }
