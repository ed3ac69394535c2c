#version 450
// The flagstick: the standard transform, with the stick pushed out from its
// axis wherever it would be thinner on screen than the width floor, so that
// from any distance it stays one unbroken line instead of breaking into the
// dashes a sub-pixel cylinder leaves.
#include "engine_vertex.glsl"

layout(set = 2, binding = 0, std140) uniform FlagstickParams {
  vec4 width;  // x: smallest width on screen, in pixels
} stick;

void main() {
  standard_vertex();
  mat4 model = instance_model();
  vec3 axis = (model * vec4(0.0, in_position.y, 0.0, 1.0)).xyz;
  vec3 radial = v_world_pos - axis;
  float r = length(radial);
  if (r > 1e-6) {
    // One pixel's size in metres at the axis' depth: the projection's
    // vertical scale is the length of the view-projection's second row.
    float depth = max((frame.view_proj * vec4(axis, 1.0)).w, 1e-3);
    float scale = length(vec3(frame.view_proj[0][1], frame.view_proj[1][1], frame.view_proj[2][1]));
    // The camera's viewport height (the engine always fills it). Not a
    // choice between two values of the frame record: the software driver
    // compiles a vertex stage that selects between record values again for
    // each frame, and keeps every copy.
    float pixel = 2.0 * depth / (max(scale, 1e-6) * max(frame.viewport_rect.w, 1.0));
    float least = 0.5 * stick.width.x * pixel;
    if (least > r) v_world_pos = axis + radial * (least / r);
  }
  gl_Position = frame.view_proj * vec4(v_world_pos, 1.0);
}
