#version 450
// Screen motion of a mesh whose vertices were rewritten since the last frame
// (cloth): each vertex now, and where it was last frame, through last
// frame's view and model matrix.
#include "engine_frame.glsl"
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 10) in vec3 in_previous_position;
layout(location = 0) out vec4 v_now;
layout(location = 1) out vec4 v_before;

layout(push_constant) uniform Motion {
  mat4 before;  // last frame's view-projection (unjittered) × its model matrix
  vec4 jitter;  // xy: this frame's jitter in normalised device coordinates
} motion;

void main() {
  vec4 world = instance_model() * vec4(in_position, 1.0);
  gl_Position = frame.view_proj * world;
  v_now = gl_Position - vec4(motion.jitter.xy * gl_Position.w, 0.0, 0.0);
  v_before = motion.before * vec4(in_previous_position, 1.0);
}
