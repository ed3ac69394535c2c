#version 450
// The picture from the scene light: bloom mixed in (energy-conserving),
// then the camera's grading and tone mapping. Bloom stays inside the area
// the cameras drew (a square screen in a wide window keeps black bars).
#define FRAME_SET 1
#include "engine_frame.glsl"
#include "engine_tonemap.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D scene_light;
layout(set = 0, binding = 1) uniform sampler2D bloom_light;
layout(push_constant) uniform Post {
  vec4 params;  // x: bloom share; y: 1 / sum of the chain's weights
  vec4 drawn;   // xy: origin, zw: size (target pixels) of the cameras' area
} pc;

void main() {
  vec3 c = textureLod(scene_light, v_uv, 0.0).rgb;
  const vec2 p = gl_FragCoord.xy - pc.drawn.xy;
  const bool inside = all(greaterThanEqual(p, vec2(0.0))) && all(lessThan(p, pc.drawn.zw));
  if (pc.params.x > 0.0 && inside) c = mix(c, textureLod(bloom_light, v_uv, 0.0).rgb * pc.params.y, pc.params.x);
  out_color = vec4(display_transform(c), 1.0);
}
