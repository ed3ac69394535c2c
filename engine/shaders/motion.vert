#version 450
// Screen motion of an object that moved since the last frame: its clip
// position now (without this frame's jitter) and where the same point was
// last frame, for the fragment stage to subtract.
#include "engine_frame.glsl"
#include "engine_instance.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 0) out vec4 v_now;
layout(location = 1) out vec4 v_before;

layout(push_constant) uniform Motion {
  mat4 before;  // last frame's view-projection (unjittered) × its model matrix
  vec4 jitter;  // xy: this frame's jitter in normalised device coordinates
} motion;

void main() {
  // The same transform as the colour pass, so that the depth test keeps
  // exactly the fragments it left visible.
  vec4 world = instance_model() * vec4(in_position, 1.0);
  gl_Position = frame.view_proj * world;
  v_now = gl_Position - vec4(motion.jitter.xy * gl_Position.w, 0.0, 0.0);
  v_before = motion.before * vec4(in_position, 1.0);
}
