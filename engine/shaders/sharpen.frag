#version 450
// Contrast-adaptive sharpening after the temporal blend: each pixel is pushed
// away from the average of its four neighbours, less where the neighbourhood
// already spans a wide range of values (edges stay free of halos), so the
// softness that the history's blending leaves is taken back. Reads the
// blended frame (the next frame's history), writes the shown picture.
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D blended;  // sRGB view: linear values
layout(push_constant) uniform Post {
  vec4 params;  // x: strength in [0, 1]
} pc;

vec3 at(ivec2 p) {
  const ivec2 last = textureSize(blended, 0) - 1;
  return texelFetch(blended, clamp(p, ivec2(0), last), 0).rgb;
}

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec3 e = at(p);
  const vec3 b = at(p + ivec2(0, -1)), d = at(p + ivec2(-1, 0)), f = at(p + ivec2(1, 0)), h = at(p + ivec2(0, 1));
  const vec3 lo = min(min(min(b, d), min(f, h)), e);
  const vec3 hi = max(max(max(b, d), max(f, h)), e);
  // How far the neighbourhood is from the ends of the range: 1 in flat
  // middle tones, 0 where it already touches black or white.
  const vec3 room = sqrt(clamp(min(lo, 1.0 - hi) / max(hi, vec3(1.0 / 1024.0)), 0.0, 1.0));
  const vec3 w = room * (-1.0 / mix(8.0, 5.0, clamp(pc.params.x, 0.0, 1.0)));
  out_color = vec4(clamp(((b + d + f + h) * w + e) / (1.0 + 4.0 * w), 0.0, 1.0), 1.0);
}
