#version 450
// The farthest depth of each square block of a camera's viewport: the base of
// the depth pyramid that the next frame's occlusion culling reads.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_depth;
layout(set = 0, binding = 0) uniform sampler2D depth_tex;
layout(push_constant) uniform Post {
  ivec4 area;   // xy: the viewport's corner in the depth image, zw: its size
  ivec4 block;  // x: pixels per side of a block
} pc;

void main() {
  int n = pc.block.x;
  ivec2 base = ivec2(gl_FragCoord.xy) * n + pc.area.xy;
  ivec2 last = pc.area.xy + pc.area.zw - 1;
  float far_most = 0.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) far_most = max(far_most, texelFetch(depth_tex, min(base + ivec2(x, y), last), 0).r);
  out_depth = vec4(far_most);
}
