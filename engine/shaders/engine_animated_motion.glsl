// The screen-motion stage (temporal anti-aliasing) of a material whose own
// vertex stage moves the vertices over time: the material's shader includes
// this file, then defines
//   vec3 animated_world_position(mat4 model, float seconds)
// exactly as its colour stage computes the position (the motion is written
// only where the colour pass left this surface, equal depth), and hands the
// SPIR-V to `MaterialExtension::motion_vertex_spirv`. The position is taken
// at this frame's time and at the target's last frame's (frame.globals.z).
// Set 2 (the material's record) is bound; set 1 only for the fragment stage.
#include "engine_frame.glsl"
#include "engine_vertex_inputs.glsl"

layout(location = 0) out vec4 v_now;
layout(location = 1) out vec4 v_before;
layout(location = 2) out vec2 v_uv;

layout(push_constant) uniform Motion {
  mat4 before;  // last frame's view-projection (unjittered), with how the item moved whole
  vec4 jitter;  // xy: this frame's jitter in normalised device coordinates
} motion;

#ifdef ENGINE_ANIMATED_PAIR
// Defined instead by a material that finds both positions cheaper together
// (it defines ENGINE_ANIMATED_PAIR before including this file).
void animated_world_positions(mat4 model, float now, float before, out vec3 at_now, out vec3 at_before);
#else
vec3 animated_world_position(mat4 model, float seconds);
void animated_world_positions(mat4 model, float now, float before, out vec3 at_now, out vec3 at_before) {
  at_now = animated_world_position(model, now);
  at_before = animated_world_position(model, before);
}
#endif

void main() {
  vec3 now, before;
  animated_world_positions(instance_model(), frame.globals.x, frame.globals.z, now, before);
  gl_Position = frame.view_proj * vec4(now, 1.0);
  v_now = gl_Position - vec4(motion.jitter.xy * gl_Position.w, 0.0, 0.0);
  v_before = motion.before * vec4(before, 1.0);
  v_uv = in_uv;
}
