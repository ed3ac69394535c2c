#version 450
// Temporal anti-aliasing of one camera's viewport: this frame (drawn with a
// sub-pixel jitter) is blended into the history of the earlier ones, found
// where the surface seen here was last frame (its depth and the camera's
// previous view). The history is first clamped to the colours around the
// pixel in this frame (3 x 3, in YCoCg), so that what is no longer there
// does not linger. Objects that moved on their own leave, where they are
// seen, how far their surface moved (`motion`); the rest moves with the
// camera.
#define FRAME_SET 1
#include "engine_frame.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D current;    // sRGB view: linear values
layout(set = 0, binding = 1) uniform sampler2D history;    // last frame's result, same size
layout(set = 0, binding = 2) uniform sampler2D depth_map;  // this frame's depth
// Pixels from here to where the surface was last frame, where a moving
// object is seen; elsewhere at least k_no_motion.
layout(set = 0, binding = 3) uniform sampler2D motion;
const float k_no_motion = 5000.0;
layout(push_constant) uniform Post {
  mat4 reproject;  // this frame's clip position (unjittered) -> last frame's
  vec4 params;     // x: weight of this frame; y: 1 when the history is usable; z: 1 when `motion` is written
} pc;

vec3 to_ycocg(vec3 c) {
  return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}
vec3 from_ycocg(vec3 c) { return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z); }

void main() {
  ivec2 lo = ivec2(frame.viewport_rect.xy);
  ivec2 hi = lo + ivec2(frame.viewport_rect.zw) - 1;
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec3 centre = texelFetch(current, p, 0).rgb;
  if (pc.params.y < 0.5) {
    out_color = vec4(centre, 1.0);
    return;
  }
  vec3 ycc = to_ycocg(centre);
  vec3 cmin = ycc, cmax = ycc;
  float nearest = texelFetch(depth_map, p, 0).r;
  ivec2 nearest_at = p;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      if (x == 0 && y == 0) continue;
      ivec2 q = clamp(p + ivec2(x, y), lo, hi);
      vec3 c = to_ycocg(texelFetch(current, q, 0).rgb);
      cmin = min(cmin, c);
      cmax = max(cmax, c);
      // The nearest surface around (corners): the edges of objects in front
      // move with them.
      if (x != 0 && y != 0) {
        float d = texelFetch(depth_map, q, 0).r;
        if (d < nearest) {
          nearest = d;
          nearest_at = q;
        }
      }
    }
  // Where the surface seen here was last frame: by its own motion when it
  // moved, else by the camera's motion from its depth.
  vec2 moved = pc.params.z > 0.5 ? texelFetch(motion, nearest_at, 0).xy : vec2(k_no_motion);
  vec2 was;
  if (abs(moved.x) < k_no_motion) {
    was = gl_FragCoord.xy + moved;
  } else {
    vec2 ndc = (gl_FragCoord.xy - frame.viewport_rect.xy) / frame.viewport_rect.zw * 2.0 - 1.0;
    vec4 before = pc.reproject * vec4(ndc, nearest, 1.0);
    if (before.w <= 1e-6) {
      out_color = vec4(centre, 1.0);
      return;
    }
    was = frame.viewport_rect.xy + (before.xy / before.w * 0.5 + 0.5) * frame.viewport_rect.zw;
  }
  if (any(lessThan(was, vec2(lo))) || any(greaterThan(was, vec2(hi + 1)))) {
    out_color = vec4(centre, 1.0);  // came into view this frame
    return;
  }
  vec3 old = textureLod(history, was / frame.view_params.zw, 0.0).rgb;
  old = from_ycocg(clamp(to_ycocg(old), cmin, cmax));
  out_color = vec4(mix(old, centre, pc.params.x), 1.0);
}
