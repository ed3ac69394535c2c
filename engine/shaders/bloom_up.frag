#version 450
// Bloom: one step up the chain, a 3×3 tent of the smaller image, weighted
// and added (blending one + one) to the next larger one.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D src;
layout(push_constant) uniform Post {
  vec4 texel;  // xy: 1 / source size; z: weight of this level
} pc;

vec3 at(vec2 o) { return textureLod(src, v_uv + o * pc.texel.xy, 0.0).rgb; }

void main() {
  vec3 s = at(vec2(0, 0)) * 4.0 + (at(vec2(-1, 0)) + at(vec2(1, 0)) + at(vec2(0, -1)) + at(vec2(0, 1))) * 2.0 +
           at(vec2(-1, -1)) + at(vec2(1, -1)) + at(vec2(-1, 1)) + at(vec2(1, 1));
  out_color = vec4(s / 16.0 * pc.texel.z, 1.0);
}
