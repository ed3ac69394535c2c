// The vertex inputs of the scene pipelines: the mesh's attributes and the
// instance's record.
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_tangent;
layout(location = 4) in vec4 in_color;
layout(location = 5) in vec2 in_uv1;  // second UV set; (0, 0) when the mesh has none
