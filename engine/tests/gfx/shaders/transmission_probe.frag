#version 450
// Test material: shows the transmission texture's red channel where the
// renderer offers it, blue where it does not.
#include "engine_pbr.glsl"

void main() {
  if (frame.post.z < 0.5) {
    out_color = vec4(0.0, 0.0, 1.0, 1.0);
    return;
  }
  vec3 behind = texelFetch(transmission_texture, ivec2(gl_FragCoord.xy), 0).rgb;
  out_color = vec4(behind.r, 0.0, 0.0, 1.0);
}
