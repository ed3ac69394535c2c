#version 450
// 4 × 4 box of the raw occlusion (four bilinear taps): hides the per-pixel
// rotation of the sample pattern.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
layout(set = 0, binding = 0) uniform sampler2D raw;
layout(push_constant) uniform Post {
  vec4 texel;  // xy: 1 / size
} pc;

void main() {
  vec2 t = pc.texel.xy;
  float s = textureLod(raw, v_uv + vec2(-1.0, -1.0) * t, 0.0).r + textureLod(raw, v_uv + vec2(1.0, -1.0) * t, 0.0).r +
            textureLod(raw, v_uv + vec2(-1.0, 1.0) * t, 0.0).r + textureLod(raw, v_uv + vec2(1.0, 1.0) * t, 0.0).r;
  out_color = vec4(s * 0.25);
}
