#version 450
// The farthest depth of each 8 × 8 block of a camera's viewport: the base of
// the depth pyramid that the next frame's occlusion culling reads.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_depth;
layout(set = 0, binding = 0) uniform sampler2D depth_tex;
layout(push_constant) uniform Post {
  ivec4 area;  // xy: the viewport's corner in the depth image, zw: its size
} pc;

void main() {
  ivec2 base = ivec2(gl_FragCoord.xy) * 8 + pc.area.xy;
  ivec2 last = pc.area.xy + pc.area.zw - 1;
  float far_most = 0.0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) far_most = max(far_most, texelFetch(depth_tex, min(base + ivec2(x, y), last), 0).r);
  out_depth = vec4(far_most);
}
