#version 450
// Temporal anti-aliasing of one camera's viewport: this frame (drawn with a
// sub-pixel jitter) is blended into the history of the earlier ones, found
// where the surface seen here was last frame (its depth and the camera's
// previous view). The history is first clamped to the colours around the
// pixel in this frame (3 x 3, in YCoCg), so that what is no longer there
// does not linger. Objects that moved on their own leave, where they are
// seen, how far their surface moved (`motion`); the rest moves with the
// camera.
//
// Two outputs: the blend itself, next frame's history, and the shown
// picture, the blend with contrast-adaptive sharpening that takes back the
// softness of the blending. The sharpening needs the blend of the four
// neighbours too: they are blended here the same way from the history one
// pixel aside of this pixel's (the motion barely changes over a pixel) and
// clamped to this pixel's neighbourhood, so one pass does it all.
#define FRAME_SET 1
#include "engine_frame.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;    // shown
layout(location = 1) out vec4 out_history;  // kept for the next frame
layout(set = 0, binding = 0) uniform sampler2D current;    // sRGB view: linear values
layout(set = 0, binding = 1) uniform sampler2D history;    // last frame's result, same size
layout(set = 0, binding = 2) uniform sampler2D depth_map;  // this frame's depth
// Pixels from here to where the surface was last frame, where a moving
// object is seen; elsewhere at least k_no_motion.
layout(set = 0, binding = 3) uniform sampler2D motion;
const float k_no_motion = 5000.0;
layout(push_constant) uniform Post {
  mat4 reproject;  // this frame's clip position (unjittered) -> last frame's
  vec4 params;     // x: weight of this frame; y: 1 when the history is usable; z: 1 when `motion` is written;
                   // w: sharpening strength in [0, 1] (0: none)
} pc;

vec3 to_ycocg(vec3 c) {
  return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}
vec3 from_ycocg(vec3 c) { return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z); }

// Pushes `e` away from the average of its four neighbours, less where they
// already span a wide range of values (no halos at edges).
vec3 sharpened(vec3 e, vec3 b, vec3 d, vec3 f, vec3 h) {
  const vec3 lo = min(min(min(b, d), min(f, h)), e);
  const vec3 hi = max(max(max(b, d), max(f, h)), e);
  // How far the neighbourhood is from the ends of the range: 1 in flat
  // middle tones, 0 where it already touches black or white.
  const vec3 room = sqrt(clamp(min(lo, 1.0 - hi) / max(hi, vec3(1.0 / 1024.0)), 0.0, 1.0));
  const vec3 w = room * (-1.0 / mix(8.0, 5.0, clamp(pc.params.w, 0.0, 1.0)));
  return clamp(((b + d + f + h) * w + e) / (1.0 + 4.0 * w), 0.0, 1.0);
}

void finish(vec3 blended, vec3 b, vec3 d, vec3 f, vec3 h) {
  out_history = vec4(blended, 1.0);
  out_color = vec4(pc.params.w > 0.0 ? sharpened(blended, b, d, f, h) : blended, 1.0);
}

void main() {
  ivec2 lo = ivec2(frame.viewport_rect.xy);
  ivec2 hi = lo + ivec2(frame.viewport_rect.zw) - 1;
  ivec2 p = ivec2(gl_FragCoord.xy);
  // This frame's 3 x 3 neighbourhood; [1], [3], [5], [7] are the cross.
  vec3 around[9];
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) around[(y + 1) * 3 + x + 1] = texelFetch(current, clamp(p + ivec2(x, y), lo, hi), 0).rgb;
  vec3 centre = around[4];
  if (pc.params.y < 0.5) {
    finish(centre, around[1], around[3], around[5], around[7]);
    return;
  }
  vec3 cmin = to_ycocg(centre), cmax = cmin;
  for (int i = 0; i < 9; ++i) {
    vec3 c = to_ycocg(around[i]);
    cmin = min(cmin, c);
    cmax = max(cmax, c);
  }
  // The nearest surface around (corners): the edges of objects in front
  // move with them.
  float nearest = texelFetch(depth_map, p, 0).r;
  ivec2 nearest_at = p;
  for (int y = -1; y <= 1; y += 2)
    for (int x = -1; x <= 1; x += 2) {
      ivec2 q = clamp(p + ivec2(x, y), lo, hi);
      float d = texelFetch(depth_map, q, 0).r;
      if (d < nearest) {
        nearest = d;
        nearest_at = q;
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
      finish(centre, around[1], around[3], around[5], around[7]);
      return;
    }
    was = frame.viewport_rect.xy + (before.xy / before.w * 0.5 + 0.5) * frame.viewport_rect.zw;
  }
  if (any(lessThan(was, vec2(lo))) || any(greaterThan(was, vec2(hi + 1)))) {
    finish(centre, around[1], around[3], around[5], around[7]);  // came into view this frame
    return;
  }
  const vec2 texel = 1.0 / frame.view_params.zw;
  const vec2 at = was * texel;
  const float k = pc.params.x;
  vec3 old = from_ycocg(clamp(to_ycocg(textureLod(history, at, 0.0).rgb), cmin, cmax));
  vec3 blended = mix(old, centre, k);
  if (pc.params.w <= 0.0) {
    out_history = out_color = vec4(blended, 1.0);
    return;
  }
  vec3 n[4];
  const ivec2 cross_at[4] = ivec2[4](ivec2(0, -1), ivec2(-1, 0), ivec2(1, 0), ivec2(0, 1));
  for (int i = 0; i < 4; ++i) {
    vec3 o = textureLod(history, at + vec2(cross_at[i]) * texel, 0.0).rgb;
    n[i] = mix(from_ycocg(clamp(to_ycocg(o), cmin, cmax)), around[1 + 2 * i], k);
  }
  out_history = vec4(blended, 1.0);
  out_color = vec4(sharpened(blended, n[0], n[1], n[2], n[3]), 1.0);
}
