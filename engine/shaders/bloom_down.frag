#version 450
// Bloom: one step down the chain, a 13-tap filter (a centre box and four
// overlapping outer boxes). On the first step each box is weighted by
// 1 / (1 + its luminance) so that single very bright pixels do not flicker.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D src;
layout(push_constant) uniform Post {
  vec4 texel;  // xy: 1 / source size; z: 1 on the first step
} pc;

vec3 at(vec2 o) { return textureLod(src, v_uv + o * pc.texel.xy, 0.0).rgb; }
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
  vec3 a = at(vec2(-2, -2)), b = at(vec2(0, -2)), c = at(vec2(2, -2));
  vec3 d = at(vec2(-1, -1)), e = at(vec2(1, -1));
  vec3 f = at(vec2(-2, 0)), g = at(vec2(0, 0)), h = at(vec2(2, 0));
  vec3 i = at(vec2(-1, 1)), j = at(vec2(1, 1));
  vec3 k = at(vec2(-2, 2)), l = at(vec2(0, 2)), m = at(vec2(2, 2));
  vec3 boxes[5] = vec3[]((d + e + i + j) * 0.25, (a + b + f + g) * 0.25, (b + c + g + h) * 0.25,
                         (f + g + k + l) * 0.25, (g + h + l + m) * 0.25);
  float weights[5] = float[](0.5, 0.125, 0.125, 0.125, 0.125);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int n = 0; n < 5; ++n) {
    float w = weights[n] * (pc.texel.z > 0.5 ? 1.0 / (1.0 + luma(boxes[n])) : 1.0);
    sum += boxes[n] * w;
    total += w;
  }
  out_color = vec4(sum / total, 1.0);
}
