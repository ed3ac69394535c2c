#version 450
// The picture from the scene light: bloom mixed in (energy-conserving),
// then the camera's grading and tone mapping.
#define FRAME_SET 1
#include "engine_frame.glsl"
#include "engine_tonemap.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D scene_light;
layout(set = 0, binding = 1) uniform sampler2D bloom_light;
layout(push_constant) uniform Post {
  vec4 params;  // x: bloom share; y: 1 / sum of the chain's weights
} pc;

void main() {
  vec3 c = textureLod(scene_light, v_uv, 0.0).rgb;
  if (pc.params.x > 0.0) c = mix(c, textureLod(bloom_light, v_uv, 0.0).rgb * pc.params.y, pc.params.x);
  out_color = vec4(display_transform(c), 1.0);
}
