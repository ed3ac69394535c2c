#version 450
// Where this pixel's surface was last frame, in pixels from here (the
// temporal anti-aliasing's resolve follows it instead of the camera's motion).
#include "engine_frame.glsl"

layout(location = 0) in vec4 v_now;
layout(location = 1) in vec4 v_before;
layout(location = 0) out vec2 out_motion;

void main() {
  vec2 now = v_now.xy / v_now.w, before = v_before.xy / max(v_before.w, 1e-6);
  out_motion = (before - now) * 0.5 * frame.viewport_rect.zw;
}
