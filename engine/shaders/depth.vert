#version 450
// Depth prepass: positions only, seen by the camera of the frame record.
#include "engine_bindings.glsl"
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;

void main() { gl_Position = frame.view_proj * instance_model() * vec4(in_position, 1.0); }
