#version 450
// Screen motion of the swaying grass (temporal anti-aliasing): the blade is
// placed once, and moved back by the breeze's change since the last frame. A
// cleared blade collapses onto its foot and draws nothing, and so does one
// farther than k_followed: its sway there is about a pixel, which the
// history's clamp absorbs, and the blades are too many to draw twice.
#define ENGINE_ANIMATED_PAIR
#include "engine_animated_motion.glsl"
#include "grass_blade.glsl"

const float k_followed = 15.0;  // metres from the camera

void animated_world_positions(mat4 model, float now, float before, out vec3 at_now, out vec3 at_before) {
  // The foot before any placing, the same for every vertex of a blade.
  const vec3 foot = (model * vec4(in_position.x, 0.0, in_position.z, 1.0)).xyz;
  if (distance(foot.xz, frame.camera_pos.xz) > k_followed) {
    at_now = at_before = foot;
    return;
  }
  Blade b;
  if (!grass_vertex(model, now, b)) {
    at_now = at_before = b.foot;
    return;
  }
  at_now = b.p;
  at_before = b.p + b.sway * (grass_wind(b.foot, before) - grass_wind(b.foot, now));
}
