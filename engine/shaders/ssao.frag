#version 450
// Screen-space ambient occlusion from the depth prepass: points around each
// surface point, in the hemisphere of its normal (rebuilt from the depth),
// count as occluded when the opaque scene lies in front of them, within the
// radius.
#define FRAME_SET 1
#include "engine_frame.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D depth_map;
layout(push_constant) uniform Post {
  vec4 params;  // x: radius (m); y: thickness (m); z: sample count; w: strength
} pc;

float view_distance_of(float depth) {
  float n = frame.view_params.x, f = frame.view_params.y;
  return n * f / max(f - depth * (f - n), 1e-6);
}

vec3 world_at(vec2 pixel, float depth) {
  vec2 ndc = (pixel - frame.viewport_rect.xy) / frame.viewport_rect.zw * 2.0 - 1.0;
  vec4 w = frame.inv_view_proj * vec4(ndc, depth, 1.0);
  return w.xyz / w.w;
}

float depth_at(vec2 pixel) {
  ivec2 p = clamp(ivec2(pixel), ivec2(0), ivec2(frame.view_params.zw) - 1);
  return texelFetch(depth_map, p, 0).r;
}

void main() {
  // Drawn at half resolution: the full-size pixel under this one.
  vec2 pixel = floor(gl_FragCoord.xy) * 2.0 + 0.5;
  float d = depth_at(pixel);
  if (d >= 1.0) {
    out_color = vec4(1.0);
    return;
  }
  vec3 p = world_at(pixel, d);
  vec3 px1 = world_at(pixel + vec2(1, 0), depth_at(pixel + vec2(1, 0))) - p;
  vec3 px0 = p - world_at(pixel - vec2(1, 0), depth_at(pixel - vec2(1, 0)));
  vec3 py1 = world_at(pixel + vec2(0, 1), depth_at(pixel + vec2(0, 1))) - p;
  vec3 py0 = p - world_at(pixel - vec2(0, 1), depth_at(pixel - vec2(0, 1)));
  vec3 dx = dot(px1, px1) < dot(px0, px0) ? px1 : px0;
  vec3 dy = dot(py1, py1) < dot(py0, py0) ? py1 : py0;
  vec3 n = normalize(cross(dy, dx));
  vec3 to_eye = frame.camera_pos.xyz - p;
  if (dot(n, to_eye) < 0.0) n = -n;
  vec3 t = normalize(abs(n.y) < 0.9 ? cross(n, vec3(0, 1, 0)) : cross(n, vec3(1, 0, 0)));
  vec3 b = cross(n, t);
  float ign = fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
  int count = int(pc.params.z);
  float radius = pc.params.x;
  float occluded = 0.0;
  for (int i = 0; i < count; ++i) {
    float k = (float(i) + 0.5) / float(count);
    float angle = (float(i) * 2.39996323 + ign * 6.2831853);
    float r = sqrt(k);
    vec3 h = normalize(t * cos(angle) * r + b * sin(angle) * r + n * sqrt(max(1.0 - k, 0.05)));
    float len = radius * mix(0.15, 1.0, fract(k + ign) * fract(k + ign));
    vec3 s = p + h * len;
    vec4 c = frame.view_proj * vec4(s, 1.0);
    if (c.w <= 0.0) continue;
    vec2 uv = c.xy / c.w * 0.5 + 0.5;
    vec2 sp = frame.viewport_rect.xy + uv * frame.viewport_rect.zw;
    float scene = view_distance_of(depth_at(sp));
    float gap = c.w - scene;  // > 0: the scene is in front of the sample
    if (gap > 0.02) occluded += 1.0 - smoothstep(pc.params.y, pc.params.y + radius, gap);
  }
  float ao = 1.0 - pc.params.w * occluded / float(max(count, 1));
  out_color = vec4(clamp(ao, 0.0, 1.0));
}
